/*
 * Counts heap and lock calls made on threads that a ScopedAudioThread has marked. It does this by
 * defining the process-wide operator new/delete, the C allocation functions and the pthread lock
 * entry points in place of the library ones. Each replacement first calls note, which bumps one
 * relaxed atomic slot in tallies only when the thread-local marker is set, and then passes the
 * request on. Heap calls go to glibc's __libc_ functions or the sanitizer's heap; lock calls go to
 * a weak interceptor symbol or to the next definition that dlsym finds. The sanitizer macros fix
 * at compile time which families are replaced, and countsOperatorNew and countsCAllocations report
 * that choice to tests, which read a snapshot with counts and zero it with resetCounts.
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

// Everything here runs inside the allocator and the lock functions of the whole process, before
// main and on every thread: it must not allocate, lock or touch anything that needs dynamic
// initialisation. The counters are constant-initialised atomics and the marker a trivial
// thread_local, which the executable reaches without any call.

// AddressSanitizer and ThreadSanitizer own malloc; ThreadSanitizer also owns operator new and
// delete (clang links its definitions into every executable). Those are then left alone.
#if defined(__SANITIZE_THREAD__)
# define VERANTO_SANITIZER_OWNS_NEW 1
// Under ThreadSanitizer both flags are set, so neither operator new/delete nor the C heap is
// replaced and only lock calls reach note.
# define VERANTO_SANITIZER_OWNS_MALLOC 1
#elif defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps the C heap but not operator new, so operator new/delete are still
// replaced and get their memory from the sanitizer's malloc through rawMalloc.
# define VERANTO_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
# if __has_feature(thread_sanitizer)
#  define VERANTO_SANITIZER_OWNS_NEW 1
#  define VERANTO_SANITIZER_OWNS_MALLOC 1
# elif __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
// MemorySanitizer is handled like AddressSanitizer: only the C heap is left to it.
#  define VERANTO_SANITIZER_OWNS_MALLOC 1
# endif
#endif
#ifndef VERANTO_SANITIZER_OWNS_NEW
// Both flags default to 0 so that every #if and the two count queries below see a defined value.
# define VERANTO_SANITIZER_OWNS_NEW 0
#endif
#ifndef VERANTO_SANITIZER_OWNS_MALLOC
# define VERANTO_SANITIZER_OWNS_MALLOC 0
#endif

namespace realtime_guard
{
namespace
{
// Set and cleared by ScopedAudioThread; because it defaults to false, a thread that never creates
// one is never counted.
thread_local bool onAudioThread = false;
// One slot per Call value, indexed by the enum's numeric value. It is zero-initialised without a
// constructor, so it is usable from the first allocation before main. Marked threads write it and
// any thread reads it.
std::array<std::atomic<std::int64_t>, numCalls> tallies {};

// Every replacement calls this before doing its work. Relaxed ordering suffices because each slot
// is an independent tally that is not used to order other memory.
inline void note (Call call) noexcept
{
    if (onAudioThread)
        tallies[static_cast<std::size_t> (call)].fetch_add (1, std::memory_order_relaxed);
}

// The Call values that Counts::heap sums. Every other value except count is treated as a lock by
// Counts::locks.
constexpr Call heapCalls[] = { Call::operatorNew, Call::operatorDelete, Call::malloc, Call::calloc,
                               Call::realloc,     Call::alignedAlloc,   Call::free };
} // namespace

// Gives test messages a readable name; count and any value outside the enum fall through to "?".
const char* nameOf (Call call) noexcept
{
    switch (call)
    {
        case Call::operatorNew: return "operator new";
        case Call::operatorDelete: return "operator delete";
        case Call::malloc: return "malloc";
        case Call::calloc: return "calloc";
        case Call::realloc: return "realloc";
        case Call::alignedAlloc: return "aligned allocation";
        case Call::free: return "free";
        case Call::mutexLock: return "pthread_mutex_lock";
        case Call::mutexTryLock: return "pthread_mutex_trylock";
        case Call::mutexTimedLock: return "pthread_mutex_timedlock";
        case Call::rwlockRead: return "pthread_rwlock read lock";
        case Call::rwlockWrite: return "pthread_rwlock write lock";
        case Call::spinLock: return "pthread_spin_lock";
        case Call::count: break;
    }
    return "?";
}

std::int64_t Counts::heap() const noexcept
{
    // Sums only the heap entries; for example, malloc 1, free 1 and pthread_mutex_lock 2 give 2.
    std::int64_t sum = 0;
    for (auto c : heapCalls)
        sum += (*this)[c];
    return sum;
}

std::int64_t Counts::locks() const noexcept
{
    // The lock total is everything minus the heap share, so a new Call value counts as a lock
    // unless it is also added to heapCalls. With malloc 1, free 1 and mutexLock 2, the full sum is
    // 4 and the result is 4 - 2 = 2.
    std::int64_t sum = 0;
    for (auto n : calls)
        sum += n;
    return sum - heap();
}

std::string Counts::describe() const
{
    // Lists only nonzero entries in enum order, for example "malloc 1, free 1". It builds a
    // std::string, so calling it while the thread is marked would itself add to the tallies.
    std::string text;
    for (std::size_t i = 0; i < numCalls; ++i)
    {
        if (calls[i] == 0)
            continue;
        if (! text.empty())
            text += ", ";
        text += nameOf (static_cast<Call> (i));
        text += " " + std::to_string (calls[i]);
    }
    return text.empty() ? "none" : text;
}

Counts counts() noexcept
{
    // Each slot is loaded separately, so a snapshot taken while a marked thread is still running
    // may mix values from different moments.
    Counts result;
    for (std::size_t i = 0; i < numCalls; ++i)
        result.calls[i] = tallies[i].load (std::memory_order_relaxed);
    return result;
}

void resetCounts() noexcept
{
    // Zeroes the slots one by one; a call counted concurrently on a marked thread can land before
    // or after its slot is cleared.
    for (auto& t : tallies)
        t.store (0, std::memory_order_relaxed);
}

// These report the compile-time choice above so that tests can skip the checks whose calls a
// sanitizer handles instead.
bool countsOperatorNew() noexcept { return ! VERANTO_SANITIZER_OWNS_NEW; }
bool countsCAllocations() noexcept { return ! VERANTO_SANITIZER_OWNS_MALLOC; }

// The marker is a plain bool, so an inner scope's destructor would unmark the thread while an
// outer scope is still alive.
ScopedAudioThread::ScopedAudioThread() noexcept { onAudioThread = true; }
ScopedAudioThread::~ScopedAudioThread() { onAudioThread = false; }
} // namespace realtime_guard

using realtime_guard::Call;
using realtime_guard::note;

//==============================================================================
// The heap underneath: glibc's own allocator, reached by its internal names so that the
// replacements below never call themselves. Under a sanitizer its interceptors are the heap.
#if ! VERANTO_SANITIZER_OWNS_MALLOC
extern "C"
{
    // glibc's internal allocator entry points. Calling these instead of malloc and its relatives
    // keeps the replacements below from calling themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}
#endif

#if ! VERANTO_SANITIZER_OWNS_NEW
namespace
{
// Memory for operator new comes from glibc directly, or from the sanitizer's malloc when it owns
// the C heap. In neither case does it pass through the counting malloc, so one new counts once, as
// operatorNew.
void* rawMalloc (std::size_t size) noexcept
{
# if VERANTO_SANITIZER_OWNS_MALLOC
    return std::malloc (size);
# else
    return __libc_malloc (size);
# endif
}

void* rawAligned (std::size_t alignment, std::size_t size) noexcept
{
# if VERANTO_SANITIZER_OWNS_MALLOC
    void* p = nullptr;
    // posix_memalign needs a multiple of sizeof(void*), so any smaller alignment is raised to it.
    const auto a = alignment < sizeof (void*) ? sizeof (void*) : alignment;
    return posix_memalign (&p, a, size) == 0 ? p : nullptr;
# else
    return __libc_memalign (alignment, size);
# endif
}

// Must release memory from the same heap that rawMalloc and rawAligned draw on, since both kinds
// of block come back through here.
void rawFree (void* p) noexcept
{
# if VERANTO_SANITIZER_OWNS_MALLOC
    std::free (p);
# else
    __libc_free (p);
# endif
}

// Follows the operator new contract. A zero-byte request becomes one byte so each call returns a
// distinct non-null pointer. On failure it runs the installed new-handler and retries until memory
// is found or no handler remains, which throws std::bad_alloc. The count is taken once, before the
// loop, so retries do not add to it.
void* newImpl (std::size_t size, std::size_t alignment)
{
    note (Call::operatorNew);
    if (size == 0)
        size = 1;
    for (;;)
    {
        // Only over-aligned requests need the aligned allocator. For example, with a default new
        // alignment of 16, an align_val_t of 64 goes to rawAligned and one of 16 or less goes to
        // rawMalloc.
        void* p = alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? rawAligned (alignment, size) : rawMalloc (size);
        if (p != nullptr)
            return p;
        auto handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// The nothrow forms reuse newImpl and turn bad_alloc, or anything a new-handler throws, into
// nullptr.
void* newNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return newImpl (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Deleting null returns before note, so it is not counted, which matches free below. The size and
// alignment arguments of the delete overloads are dropped because the underlying free needs
// neither.
void deleteImpl (void* p) noexcept
{
    if (p == nullptr)
        return;
    note (Call::operatorDelete);
    rawFree (p);
}

// The alignment passed by the non-aligned forms; it never exceeds the default, so those forms
// always take the rawMalloc path.
constexpr std::size_t plain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
std::size_t toSize (std::align_val_t a) noexcept { return static_cast<std::size_t> (a); }
} // namespace

// Every replaceable form of new and delete funnels into newImpl or deleteImpl. Each one therefore
// counts as a single operatorNew or operatorDelete whatever its array, nothrow or alignment
// variant.
void* operator new (std::size_t n) { return newImpl (n, plain); }
void* operator new[] (std::size_t n) { return newImpl (n, plain); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return newNoThrow (n, plain); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return newNoThrow (n, plain); }
void* operator new (std::size_t n, std::align_val_t a) { return newImpl (n, toSize (a)); }
void* operator new[] (std::size_t n, std::align_val_t a) { return newImpl (n, toSize (a)); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return newNoThrow (n, toSize (a));
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return newNoThrow (n, toSize (a));
}

void operator delete (void* p) noexcept { deleteImpl (p); }
void operator delete[] (void* p) noexcept { deleteImpl (p); }
void operator delete (void* p, std::size_t) noexcept { deleteImpl (p); }
void operator delete[] (void* p, std::size_t) noexcept { deleteImpl (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { deleteImpl (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { deleteImpl (p); }
void operator delete (void* p, std::align_val_t) noexcept { deleteImpl (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { deleteImpl (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { deleteImpl (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { deleteImpl (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteImpl (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteImpl (p); }
#endif

//==============================================================================
// The C heap. glibc routes its own internal allocations through these too.
#if ! VERANTO_SANITIZER_OWNS_MALLOC
extern "C"
{
    // Each C allocation function counts one call and forwards to the matching __libc_ function.
    // Allocations that the C or C++ library makes internally on a marked thread land here as well
    // and are counted.
    void* malloc (std::size_t size) noexcept
    {
        note (Call::malloc);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        note (Call::calloc);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        note (Call::realloc);
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        // Null is not counted, so code that frees a null pointer does not register as heap
        // activity, although the call is still forwarded.
        if (p != nullptr)
            note (Call::free);
        __libc_free (p);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        note (Call::alignedAlloc);
        // The alignment must be a nonzero power of two and a multiple of sizeof(void*). For
        // example, 64 passes, while 24 fails the power-of-two test; either failure returns EINVAL
        // with *result left unwritten. The call has already been counted by then.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        // aligned_alloc, memalign, valloc and pvalloc all count as alignedAlloc and pass their
        // arguments through unchanged.
        note (Call::alignedAlloc);
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        note (Call::alignedAlloc);
        return __libc_memalign (alignment, size);
    }

    void* valloc (std::size_t size) noexcept
    {
        note (Call::alignedAlloc);
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        note (Call::alignedAlloc);
        return __libc_pvalloc (size);
    }
}
#endif

//==============================================================================
// Locks: counted, then forwarded to the next definition. A statically linked sanitizer runtime
// (clang) defines the same names weakly with its interceptor behind them; ours would shadow it,
// so its interceptor is called directly when it exists (LLVM 14 and 15+ spellings). Otherwise
// dlsym(RTLD_NEXT) finds the sanitizer's shared runtime (gcc) or glibc; dlsym itself uses the
// loader's internal lock and glibc's allocator, never these functions.
extern "C"
{
    // These are weak, so each address is null unless a linked sanitizer runtime defines that
    // interceptor; nextDefinition tests them before falling back to dlsym.
    int __interceptor_pthread_mutex_lock (pthread_mutex_t*) __attribute__ ((weak));
    int __interceptor_pthread_mutex_trylock (pthread_mutex_t*) __attribute__ ((weak));
    int __interceptor_pthread_mutex_timedlock (pthread_mutex_t*, const timespec*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_rdlock (pthread_rwlock_t*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_tryrdlock (pthread_rwlock_t*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_timedrdlock (pthread_rwlock_t*, const timespec*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_wrlock (pthread_rwlock_t*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_trywrlock (pthread_rwlock_t*) __attribute__ ((weak));
    int __interceptor_pthread_rwlock_timedwrlock (pthread_rwlock_t*, const timespec*) __attribute__ ((weak));
    int __interceptor_pthread_spin_lock (pthread_spinlock_t*) __attribute__ ((weak));
    int __interceptor_pthread_spin_trylock (pthread_spinlock_t*) __attribute__ ((weak));
    // The three-underscore spellings, tried only when the two-underscore one is absent.
    int ___interceptor_pthread_mutex_lock (pthread_mutex_t*) __attribute__ ((weak));
    int ___interceptor_pthread_mutex_trylock (pthread_mutex_t*) __attribute__ ((weak));
    int ___interceptor_pthread_mutex_timedlock (pthread_mutex_t*, const timespec*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_rdlock (pthread_rwlock_t*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_tryrdlock (pthread_rwlock_t*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_timedrdlock (pthread_rwlock_t*, const timespec*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_wrlock (pthread_rwlock_t*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_trywrlock (pthread_rwlock_t*) __attribute__ ((weak));
    int ___interceptor_pthread_rwlock_timedwrlock (pthread_rwlock_t*, const timespec*) __attribute__ ((weak));
    int ___interceptor_pthread_spin_lock (pthread_spinlock_t*) __attribute__ ((weak));
    int ___interceptor_pthread_spin_trylock (pthread_spinlock_t*) __attribute__ ((weak));
}

namespace
{
// Resolves once per entry point which function a lock call forwards to and caches it. It tries the
// two-underscore interceptor, then the three-underscore one, then the next definition after this
// object through dlsym(RTLD_NEXT). Threads racing on first use may each resolve and store, but
// they store the same pointer. The acquire/release pair publishes the stored pointer to later
// readers.
template <typename Fn>
Fn nextDefinition (std::atomic<Fn>& cache, Fn interceptor, Fn newerInterceptor, const char* name) noexcept
{
    Fn fn = cache.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = interceptor != nullptr        ? interceptor
             : newerInterceptor != nullptr ? newerInterceptor
                                           : reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        if (fn == nullptr)
            std::abort(); // no lock implementation to forward to: nothing sensible is left
        cache.store (fn, std::memory_order_release);
    }
    return fn;
}
} // namespace

// Defines one exported lock function: a static cache of its forwarding target, a count, then a
// call with the original arguments. The pointer type is taken from the two-underscore interceptor
// declaration, so every forwarded name needs such a declaration above.
#define VERANTO_FORWARD_LOCK(name, call, Params, Args)                                                                 \
 extern "C" int name Params noexcept                                                                                   \
 {                                                                                                                     \
  static std::atomic<decltype (&__interceptor_##name)> next { nullptr };                                               \
  note (call);                                                                                                         \
  return nextDefinition (next, &__interceptor_##name, &___interceptor_##name, #name) Args;                             \
 }

// The try and timed rwlock variants share the Call of their blocking form, and both spin functions
// count as spinLock, while mutexes keep separate entries. Unlock functions are not replaced, so
// releasing a lock is never counted.
VERANTO_FORWARD_LOCK (pthread_mutex_lock, Call::mutexLock, (pthread_mutex_t * m), (m))
VERANTO_FORWARD_LOCK (pthread_mutex_trylock, Call::mutexTryLock, (pthread_mutex_t * m), (m))
VERANTO_FORWARD_LOCK (pthread_mutex_timedlock, Call::mutexTimedLock, (pthread_mutex_t * m, const timespec* t), (m, t))
VERANTO_FORWARD_LOCK (pthread_rwlock_rdlock, Call::rwlockRead, (pthread_rwlock_t * l), (l))
VERANTO_FORWARD_LOCK (pthread_rwlock_tryrdlock, Call::rwlockRead, (pthread_rwlock_t * l), (l))
VERANTO_FORWARD_LOCK (pthread_rwlock_timedrdlock, Call::rwlockRead, (pthread_rwlock_t * l, const timespec* t), (l, t))
VERANTO_FORWARD_LOCK (pthread_rwlock_wrlock, Call::rwlockWrite, (pthread_rwlock_t * l), (l))
VERANTO_FORWARD_LOCK (pthread_rwlock_trywrlock, Call::rwlockWrite, (pthread_rwlock_t * l), (l))
VERANTO_FORWARD_LOCK (pthread_rwlock_timedwrlock, Call::rwlockWrite, (pthread_rwlock_t * l, const timespec* t), (l, t))
VERANTO_FORWARD_LOCK (pthread_spin_lock, Call::spinLock, (pthread_spinlock_t * l), (l))
VERANTO_FORWARD_LOCK (pthread_spin_trylock, Call::spinLock, (pthread_spinlock_t * l), (l))

#undef VERANTO_FORWARD_LOCK
