// Hot picture passes are built twice, with AVX2 and without, and the loader picks one per host.
// ThreadSanitizer instruments the picking function before its runtime has started, which
// crashes every program at load time, so sanitized thread builds keep the plain build only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define GBA_SIMD_CLONES
#else
#define GBA_SIMD_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
