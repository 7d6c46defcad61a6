// Clang thread-safety annotations. They document which lock guards what and let clang's -Wthread-safety check it;
// under other compilers they expand to nothing.
#pragma once

#if defined(__clang__)
#define KOLVAET_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KOLVAET_THREAD_ANNOTATION(x)
#endif

#define KOLVAET_CAPABILITY(x) KOLVAET_THREAD_ANNOTATION(capability(x))
#define KOLVAET_SCOPED_CAPABILITY KOLVAET_THREAD_ANNOTATION(scoped_lockable)
#define KOLVAET_GUARDED_BY(x) KOLVAET_THREAD_ANNOTATION(guarded_by(x))
#define KOLVAET_PT_GUARDED_BY(x) KOLVAET_THREAD_ANNOTATION(pt_guarded_by(x))
#define KOLVAET_REQUIRES(...) KOLVAET_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KOLVAET_EXCLUDES(...) KOLVAET_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KOLVAET_ACQUIRE(...) KOLVAET_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KOLVAET_RELEASE(...) KOLVAET_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define KOLVAET_TRY_ACQUIRE(...) KOLVAET_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define KOLVAET_NO_THREAD_SAFETY_ANALYSIS KOLVAET_THREAD_ANNOTATION(no_thread_safety_analysis)
