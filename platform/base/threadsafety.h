/* SPDX-License-Identifier: MIT */
// Lock rules the compiler checks: clang's thread-safety analysis
// (-Wthread-safety, with -Wthread-safety-beta for the lock orders) reads these
// attributes; other compilers see nothing.
//
// A lock type is a CAPABILITY, a guard that holds one for a scope is a
// SCOPED_CAPABILITY. A field that only a lock's holder may touch is
// GUARDED_BY(lock) (PT_GUARDED_BY for what a pointer field points to); a
// function that must be called with a lock held REQUIRES(lock), one that must
// not EXCLUDES(lock); a function that takes or leaves a lock for its caller is
// ACQUIRE(lock) or RELEASE(lock) (TRY_ACQUIRE(result, lock) when it may fail).
// A lock taken before another whenever both are held is ACQUIRED_BEFORE(other).
// NO_THREAD_SAFETY_ANALYSIS turns the analysis off for a function whose rule
// cannot be said this way; a comment beside it says why.
#pragma once

#if defined(__clang__)
#define ZELV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZELV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZELV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZELV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZELV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZELV_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) ZELV_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZELV_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) ZELV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) ZELV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZELV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZELV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) ZELV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) ZELV_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) ZELV_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZELV_THREAD_ANNOTATION(no_thread_safety_analysis)
