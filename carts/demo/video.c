/* Pictures of the demo: a bitmap title in mode 3, then a scrolling tiled background with a row
 * of counter tiles and four moving sprites in mode 0. Tiles are drawn by code, not loaded. */
#include "demo_hw.h"

#define TILE_WORDS 8 /* one 4-bit tile: 8 rows of 8 pixels */
#define CHAR_BLOCK0 ((volatile uint32_t*)0x06000000)
#define OBJ_TILES ((volatile uint32_t*)0x06010000)
#define SCREEN_BLOCK(n) ((volatile uint16_t*)(0x06000000 + (n) * 0x800))
#define BG0_SCREEN 28
#define BG1_SCREEN 29
#define MAP_SIDE 32
#define OAM_ENTRIES 128
#define OAM_HIDE 0x0200      /* attr0: not displayed */
#define OAM_SIZE_16 0x4000   /* attr1: 16x16 when square */
#define SPRITES 4
#define SPRITE_SIDE 16
#define COUNTER_ROW 2
#define COUNTER_COLUMN 7
#define COUNTER_BITS 16

enum { TILE_CLEAR, TILE_SOLID, TILE_CHECKER, TILE_STRIPES, TILE_LIT, TILE_UNLIT };

static uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (uint16_t)(r | (g << 5) | (b << 10)); }

/* Fills one 4-bit tile from a function of (x, y) giving the colour index. */
static void make_tile(volatile uint32_t* tile, uint32_t (*pixel)(uint32_t, uint32_t)) {
  for (uint32_t y = 0; y < 8; ++y) {
    uint32_t row = 0;
    for (uint32_t x = 0; x < 8; ++x) row |= (pixel(x, y) & 0xF) << (x * 4);
    tile[y] = row;
  }
}

static uint32_t px_solid(uint32_t x, uint32_t y) { (void)x; (void)y; return 1; }
static uint32_t px_checker(uint32_t x, uint32_t y) { return ((x >> 2) ^ (y >> 2)) & 1 ? 2 : 3; }
static uint32_t px_stripes(uint32_t x, uint32_t y) { return ((x + y) >> 1) & 1 ? 4 : 5; }
static uint32_t px_lit(uint32_t x, uint32_t y) { return (x == 0 || y == 0 || x == 7 || y == 7) ? 7 : 6; }
static uint32_t px_unlit(uint32_t x, uint32_t y) { return (x == 0 || y == 0 || x == 7 || y == 7) ? 7 : 8; }
static uint32_t px_ball(uint32_t x, uint32_t y) {
  const int32_t dx = (int32_t)x * 2 - 15, dy = (int32_t)y * 2 - 15;
  const int32_t d = dx * dx + dy * dy;
  return d < 120 ? 1 : (d < 200 ? 2 : 0);
}

void draw_title_bitmap(void) {
  /* A bitmap layer is drawn through BG2's affine matrix; start-up leaves it zero, which would
     stretch pixel (0,0) over the whole screen, so set the identity (1.0 in 8.8 fixed point). */
  BG2PA = 0x100;
  BG2PD = 0x100;
  DISPCNT = DCNT_MODE3 | DCNT_BG2;
  for (uint32_t y = 0; y < SCREEN_HEIGHT; ++y) {
    for (uint32_t x = 0; x < SCREEN_WIDTH; ++x) {
      VRAM[y * SCREEN_WIDTH + x] = rgb(x >> 3, y * 31 / SCREEN_HEIGHT, ((x + y) >> 4) & 31);
    }
  }
}

/* A 16x16 sprite is four tiles in 1D order: top-left, top-right, bottom-left, bottom-right. */
static uint32_t ball_quadrant;
static uint32_t px_ball_quadrant(uint32_t x, uint32_t y) {
  return px_ball(x + (ball_quadrant & 1) * 8, y + (ball_quadrant >> 1) * 8);
}

void setup_tiled_scene(void) {
  DISPCNT = DCNT_MODE0; /* blank while VRAM is rebuilt */
  make_tile(CHAR_BLOCK0 + TILE_SOLID * TILE_WORDS, px_solid);
  make_tile(CHAR_BLOCK0 + TILE_CHECKER * TILE_WORDS, px_checker);
  make_tile(CHAR_BLOCK0 + TILE_STRIPES * TILE_WORDS, px_stripes);
  make_tile(CHAR_BLOCK0 + TILE_LIT * TILE_WORDS, px_lit);
  make_tile(CHAR_BLOCK0 + TILE_UNLIT * TILE_WORDS, px_unlit);
  for (uint32_t i = 0; i < TILE_WORDS; ++i) CHAR_BLOCK0[TILE_CLEAR * TILE_WORDS + i] = 0;
  for (ball_quadrant = 0; ball_quadrant < 4; ++ball_quadrant) {
    make_tile(OBJ_TILES + ball_quadrant * TILE_WORDS, px_ball_quadrant);
  }

  static const uint16_t bg_colours[9] = {0, 0x1084, 0x2D6B, 0x14A5, 0x5294, 0x318C, 0x03E0, 0x7FFF, 0x0010};
  for (uint32_t i = 0; i < 9; ++i) BG_PALETTE[i] = bg_colours[i];
  OBJ_PALETTE[1] = rgb(31, 24, 0);
  OBJ_PALETTE[2] = rgb(31, 8, 0);

  volatile uint16_t* bg0 = SCREEN_BLOCK(BG0_SCREEN);
  volatile uint16_t* bg1 = SCREEN_BLOCK(BG1_SCREEN);
  for (uint32_t y = 0; y < MAP_SIDE; ++y) {
    for (uint32_t x = 0; x < MAP_SIDE; ++x) {
      bg0[y * MAP_SIDE + x] = (uint16_t)(TILE_SOLID + (x + y) % 3);
      bg1[y * MAP_SIDE + x] = TILE_CLEAR;
    }
  }
  for (uint32_t i = 0; i < OAM_ENTRIES; ++i) {
    OAM[i * 4] = OAM_HIDE;
    OAM[i * 4 + 1] = 0;
    OAM[i * 4 + 2] = 0;
  }
  BG0CNT = BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(BG0_SCREEN) | BGCNT_PRIORITY(1);
  BG1CNT = BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(BG1_SCREEN) | BGCNT_PRIORITY(0);
  DISPCNT = DCNT_MODE0 | DCNT_BG0 | DCNT_BG1 | DCNT_OBJ | DCNT_OBJ_1D;
}

void show_counter(uint32_t value) {
  volatile uint16_t* row = SCREEN_BLOCK(BG1_SCREEN) + COUNTER_ROW * MAP_SIDE + COUNTER_COLUMN;
  for (uint32_t bit = 0; bit < COUNTER_BITS; ++bit) {
    row[COUNTER_BITS - 1 - bit] = (value >> bit) & 1 ? TILE_LIT : TILE_UNLIT;
  }
}

struct Sprite {
  int32_t x, y, dx, dy;
};
static struct Sprite sprites[SPRITES] = {
    {112, 72, 0, 0}, {20, 30, 2, 1}, {180, 100, -1, 2}, {60, 120, 3, -2}};

static void move_bouncing(struct Sprite* s) {
  s->x += s->dx;
  s->y += s->dy;
  if (s->x < 0 || s->x > SCREEN_WIDTH - SPRITE_SIDE) { s->dx = -s->dx; s->x += 2 * s->dx; }
  if (s->y < 0 || s->y > SCREEN_HEIGHT - SPRITE_SIDE) { s->dy = -s->dy; s->y += 2 * s->dy; }
}

void update_tiled_scene(uint32_t frame, uint16_t keys) {
  BG0HOFS = (uint16_t)(frame & 0x1FF);
  BG0VOFS = (uint16_t)((frame >> 1) & 0x1FF);
  struct Sprite* player = &sprites[0];
  if ((keys & KEY_LEFT) && player->x > 0) --player->x;
  if ((keys & KEY_RIGHT) && player->x < SCREEN_WIDTH - SPRITE_SIDE) ++player->x;
  if ((keys & KEY_UP) && player->y > 0) --player->y;
  if ((keys & KEY_DOWN) && player->y < SCREEN_HEIGHT - SPRITE_SIDE) ++player->y;
  for (uint32_t i = 1; i < SPRITES; ++i) move_bouncing(&sprites[i]);
  for (uint32_t i = 0; i < SPRITES; ++i) {
    OAM[i * 4] = (uint16_t)(sprites[i].y & 0xFF);
    OAM[i * 4 + 1] = (uint16_t)((sprites[i].x & 0x1FF) | OAM_SIZE_16);
    OAM[i * 4 + 2] = 0;
  }
}
