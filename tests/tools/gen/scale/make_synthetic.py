#!/usr/bin/env python3
"""Writes the C sources of a synthetic cartridge with a chosen amount of code, for measuring
how translation scales: thousands of small functions in ARM and Thumb (loops, switches dense
enough to become jump tables, callers that reach leaves of either instruction set), driven by
main() through rounds that leave their result in EWRAM, SRAM and a mode 3 picture, then halt.

    make_synthetic.py --code-kib <k> --files <n> --out <folder> [--rounds <r>]

Writes synth.h, synth_main.c and synth_00.c .. synth_<n-1>.c. The same arguments give the
same bytes: the only randomness is a fixed linear congruential generator.
"""
import argparse
import os

# Code bytes one function of the mix below takes, on average, once built at -O2 (measured
# from the linked images: Thumb and ARM functions half and half, callers and drivers included).
BYTES_PER_FUNCTION = 137
MODE_BLOCK = 16       # neighbouring functions share an instruction set, as compiled units do
CALLS_PER_DRIVER = 64


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self, bound):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) % bound


def is_arm(i):
    return (i // MODE_BLOCK) % 2 == 0


def kind(i):
    # Callers only call leaves, so a round's work stays linear in the number of functions.
    return ("loop", "switch", "caller")[i % 3]


def attributes(i):
    return '__attribute__((noinline, target("arm")))' if is_arm(i) else "__attribute__((noinline))"


def loop_body(rng):
    mul = rng.next(0xFFFF) | 1
    return (f"  uint32_t acc = 0x{rng.next(0xFFFFFF):X}u;\n"
            f"  for (uint32_t k = 0; k < (x & 7u) + {rng.next(5) + 2}u; ++k)\n"
            f"    acc = (acc ^ (x + k)) * 0x{mul:X}u + (acc >> {rng.next(13) + 3});\n"
            f"  return acc ^ 0x{rng.next(0xFFFFFF):X}u;\n")


def switch_body(rng):
    cases = rng.next(6) + 8
    ops = ["x * {m}u + 0x{c:X}u", "(x >> {s}) ^ 0x{c:X}u", "x + (x << {s}) + 0x{c:X}u",
           "(x ^ 0x{c:X}u) - (x >> {s})"]
    lines = [f"  switch (x % {cases}u) {{\n"]
    for c in range(cases):
        op = ops[rng.next(len(ops))].format(m=rng.next(200) | 1, c=rng.next(0xFFFFFF), s=rng.next(11) + 1)
        lines.append(f"    case {c}u: x = {op}; break;\n")
    lines.append(f"    default: x ^= 0x{rng.next(0xFFFFFF):X}u; break;\n  }}\n")
    lines.append(f"  return x + 0x{rng.next(0xFFFF):X}u;\n")
    return "".join(lines)


def caller_body(rng, leaves):
    a = leaves[rng.next(len(leaves))]
    b = leaves[rng.next(len(leaves))]
    return (f"  x = f_{a}(x ^ 0x{rng.next(0xFFFFFF):X}u) + 0x{rng.next(0xFFFF):X}u;\n"
            f"  x ^= f_{b}(x + 0x{rng.next(0xFFFF):X}u);\n"
            f"  return x;\n")


def function_text(i, rng, leaves):
    body = {"loop": loop_body, "switch": switch_body}.get(kind(i))
    text = body(rng) if body else caller_body(rng, leaves)
    return f"{attributes(i)} uint32_t f_{i}(uint32_t x) {{\n{text}}}\n\n"


def header(count):
    lines = ["/* Written by make_synthetic.py. */\n#pragma once\n#include <stdint.h>\n\n"]
    lines += [f"uint32_t f_{i}(uint32_t x);\n" for i in range(count)]
    return "".join(lines)


def main_text(count, rounds):
    drivers = (count + CALLS_PER_DRIVER - 1) // CALLS_PER_DRIVER
    out = ['/* Written by make_synthetic.py. */\n#include "synth.h"\n\n',
           "#define REG16(addr) (*(volatile uint16_t*)(addr))\n",
           "#define SRAM ((volatile uint8_t*)0x0E000000u)\n",
           "#define VRAM ((volatile uint16_t*)0x06000000u)\n",
           "#define RESULT ((volatile uint32_t*)0x02000000u)\n",
           "#define SCREEN_WIDTH 240u\n",
           "#define MODE3_BG2 0x0403u\n",
           "#define SYNTH_MAGIC 0x4E595353u /* \"SSYN\" */\n\n",
           '/* The runner finds the save chip by this tag; main reads it so the linker keeps it. */\n',
           'const char synth_save_tag[] __attribute__((aligned(4))) = "SRAM_V113";\n\n']
    for d in range(drivers):
        out.append(f"__attribute__((noinline)) static uint32_t drive_{d}(uint32_t x) {{\n")
        for i in range(d * CALLS_PER_DRIVER, min(count, (d + 1) * CALLS_PER_DRIVER)):
            out.append(f"  x = f_{i}(x);\n")
        out.append("  return x;\n}\n\n")
    out.append("static uint32_t run_round(uint32_t x) {\n")
    out += [f"  x = drive_{d}(x);\n" for d in range(drivers)]
    out.append("  return x;\n}\n\n")
    out.append(f"""int main(void) {{
  REG16(0x04000000) = MODE3_BG2;
  RESULT[0] = 0;
  RESULT[3] = *(const volatile char*)synth_save_tag;
  uint32_t x = 0x2545F491u;
  for (uint32_t round = 0; round < {rounds}u; ++round) {{
    x = run_round(x ^ round);
    for (uint32_t b = 0; b < 4u; ++b) SRAM[round * 4u + b] = (uint8_t)(x >> (b * 8u));
    for (uint32_t p = 0; p < SCREEN_WIDTH * 8u; ++p) VRAM[round * SCREEN_WIDTH * 8u + p] = (uint16_t)((x >> (p & 15u)) + p);
    RESULT[1] = round + 1u;
    RESULT[2] = x;
  }}
  RESULT[0] = SYNTH_MAGIC;
  for (;;) __asm__ volatile("swi 0x02" ::: "r0", "r1", "r2", "r3", "r12", "memory"); /* Halt */
}}
""")
    return "".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--code-kib", type=int, required=True)
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=4)
    args = parser.parse_args()
    if args.code_kib <= 0 or args.files <= 0 or not 0 < args.rounds <= 20:
        parser.error("sizes and counts must be positive, rounds at most 20 (the picture's rows)")
    count = max(args.files * 3, args.code_kib * 1024 // BYTES_PER_FUNCTION)
    rng = Lcg(0x5EED0000 + args.code_kib)
    leaves = [i for i in range(count) if kind(i) != "caller"]
    bodies = [function_text(i, rng, leaves) for i in range(count)]
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "synth.h"), header(count))
    write_if_changed(os.path.join(args.out, "synth_main.c"), main_text(count, args.rounds))
    for n in range(args.files):
        first, last = n * count // args.files, (n + 1) * count // args.files
        text = '/* Written by make_synthetic.py. */\n#include "synth.h"\n\n' + "".join(bodies[first:last])
        write_if_changed(os.path.join(args.out, f"synth_{n:02d}.c"), text)


if __name__ == "__main__":
    main()
