#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Test-only interposer that counts heap and lock calls made on threads marked as the audio
// thread. RealtimeGuard.cpp replaces the global operator new/delete (every form), malloc and its
// relatives, and the pthread mutex, rwlock and spin-lock entry points; sanitizer runtimes keep
// the heap functions they own (see countsOperatorNew). It must only be linked into the one test
// executable that checks real-time safety.
namespace realtime_guard
{
enum class Call
{
    operatorNew,
    operatorDelete,
    malloc,
    calloc,
    realloc,
    alignedAlloc, // posix_memalign, aligned_alloc, memalign, valloc, pvalloc
    free,
    mutexLock,
    mutexTryLock,
    mutexTimedLock,
    rwlockRead,
    rwlockWrite,
    spinLock,
    count
};

constexpr std::size_t numCalls = static_cast<std::size_t> (Call::count);

const char* nameOf (Call call) noexcept;

struct Counts
{
    std::array<std::int64_t, numCalls> calls {};

    std::int64_t operator[] (Call c) const noexcept { return calls[static_cast<std::size_t> (c)]; }
    std::int64_t heap() const noexcept;
    std::int64_t locks() const noexcept;
    std::int64_t total() const noexcept { return heap() + locks(); }
    std::string describe() const; // "malloc 2, mutexLock 1" or "none"
};

// Calls counted on marked threads since the last reset, from every thread.
Counts counts() noexcept;
void resetCounts() noexcept;

// What is counted besides locks. Under AddressSanitizer the sanitizer owns malloc, so only
// operator new/delete are counted; under ThreadSanitizer it owns both, so only locks are.
bool countsOperatorNew() noexcept;
bool countsCAllocations() noexcept;

// Marks the calling thread as the audio thread while it lives. Not nestable.
class ScopedAudioThread
{
public:
    ScopedAudioThread() noexcept;
    ~ScopedAudioThread();
    ScopedAudioThread (const ScopedAudioThread&) = delete;
    ScopedAudioThread& operator= (const ScopedAudioThread&) = delete;
};
} // namespace realtime_guard
