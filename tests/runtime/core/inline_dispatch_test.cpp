// The dispatch cases again, with the family and the cases' own dispatches going through the
// inline fast path: entry hooks, resume rows, the RAM hook window, forced interpretation,
// suspension and misses must come out exactly as through the out-of-line dispatch.
#define RUNTIME_ARM_FAST_PATHS 1
#include "dispatch_test.cpp"

namespace {

// A first dispatch caches the leaf's row (and the spin it returns to) for the inline path.
void warm_leaf() {
  g_cpu.R[14] = family::kSpin | 1u;
  runtime_dispatch(family::kLeaf);
  ASSERT_EQ(g_runtime_dispatch_cache[runtime_dispatch_slot(family::kLeaf, 1)].key,
            RUNTIME_DISPATCH_KEY_VALID | family::kLeaf | 1u);
  family::reset();
}

const std::vector<uint32_t> kLeafSteps = {0x08000100u, 0x08000102u, 0x08000104u};

TEST_F(Dispatch, InlineDispatchEntersCachedRowsAsTheTablesWould) {
  warm_leaf();
  g_cpu.R[14] = family::kSpin | 1u;
  runtime_dispatch(family::kLeaf);
  EXPECT_EQ(log(), kLeafSteps);
  EXPECT_THAT(g_entries, ElementsAre(family::kLeaf, family::kSpin, family::kLeaf, family::kSpin));
  family::reset();
  runtime_dispatch(family::kLeafThird);  // a resume row: cached on the first, entered inline next
  runtime_dispatch(family::kLeafThird);
  EXPECT_THAT(log(), ElementsAre(family::kLeafThird, family::kLeafThird));
  EXPECT_EQ(g_runtime_resume_pc, 0u) << "the resume switch consumed it";
}

int g_context_hook_calls = 0;
int claim_in_context(uint32_t, int) {
  ++g_context_hook_calls;
  return 1;
}

TEST_F(Dispatch, WithARowCachedEverythingDispatchAsksFirstIsStillAsked) {
  warm_leaf();

  g_runtime_trace_enabled = 1;
  runtime_dispatch(family::kLeaf);
  RuntimeTraceEntry events[8];
  const uint32_t n = runtime_trace_copy_recent(events, 8);
  g_runtime_trace_enabled = 0;
  ASSERT_GE(n, 1u);
  EXPECT_EQ(events[0].kind, uint32_t{RUNTIME_TRACE_DISPATCH}) << "trace: the dispatch is recorded";
  EXPECT_EQ(events[0].pc, family::kLeaf);

  family::reset();
  gbavantro::g_dispatch_suspended = true;
  gbavantro::g_suspended_pc = 0x08000ABCu;
  runtime_dispatch(family::kLeaf);
  gbavantro::g_dispatch_suspended = false;
  EXPECT_TRUE(log().empty()) << "suspension: nothing runs";
  EXPECT_EQ(g_cpu.R[15], 0x08000ABCu);

  gbavantro::RuntimeArmContext context;
  context.dispatch_hook = claim_in_context;
  gbavantro::runtime_set_resumable_context(&context);
  runtime_dispatch(family::kLeaf);
  gbavantro::runtime_set_resumable_context(nullptr);
  EXPECT_EQ(g_context_hook_calls, 1) << "a context: its hook claims the target";
  EXPECT_TRUE(log().empty());

  g_runtime_force_interp_hook = claim_everything;
  EXPECT_DEATH(runtime_dispatch(family::kLeaf), "interpreter requested at pc=0x08000100");
  g_runtime_force_interp_hook = nullptr;
}

int g_ram_row_runs = 0;
void ram_row() { ++g_ram_row_runs; }

TEST_F(Dispatch, ACachedRamRowWaitsForTheRamHook) {
  constexpr uint32_t kRamPc = 0x02000000u;
  RuntimeDispatchSlot& slot = g_runtime_dispatch_cache[runtime_dispatch_slot(kRamPc, 1)];
  const RuntimeDispatchSlot saved = slot;
  slot = RuntimeDispatchSlot{RUNTIME_DISPATCH_KEY_VALID | kRamPc | 1u, ram_row, 0};
  g_ram_hook_calls.clear();
  g_runtime_ram_dispatch_hook = claim_ram;
  runtime_dispatch(kRamPc);
  g_runtime_ram_dispatch_hook = nullptr;
  EXPECT_THAT(g_ram_hook_calls, ElementsAre(kRamPc));
  EXPECT_EQ(g_ram_row_runs, 0);
  runtime_dispatch(kRamPc);  // no hook: the cached row runs
  EXPECT_EQ(g_ram_row_runs, 1);
  slot = saved;
}

}  // namespace
