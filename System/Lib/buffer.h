// C_buffer: a fixed number of plain elements in one block. Resize is virtual so that an owner can
// resize a buffer of any element type through C_buffer_base.
#pragma once

#include <cstdint>
#include <new>

#include "mem_alloc.h"

class C_buffer_base {
public:
    // Keeps the first min(n, count) elements; new ones are not initialised unless the element
    // type has a constructor. 0 empties the buffer.
    virtual void Resize(uint32_t n) = 0;
    virtual ~C_buffer_base() {}

    uint32_t Count() const { return count_; }

protected:
    C_buffer_base() : data_(nullptr), count_(0) {}
    C_buffer_base(const C_buffer_base &) = delete;
    C_buffer_base &operator=(const C_buffer_base &) = delete;

    void *data_;        // null when count is 0
    uint32_t count_;
};

template <class T>
class C_buffer : public C_buffer_base {
public:
    C_buffer() {}
    ~C_buffer() override { C_buffer::Resize(0); }

    void Resize(uint32_t n) override
    {
        if (n == count_)
            return;
        // A byte size beyond 32 bits asks for 0xFFFFFFFF bytes: the allocator's fatal error.
        T *fresh = static_cast<T *>(MemAlloc(BlockBytes(n, sizeof(T))));
        for (uint32_t i = 0; i < n; ++i)
            new (fresh + i) T;
        T *old = Data();
        for (uint32_t i = n < count_ ? n : count_; i-- > 0;)
            fresh[i] = old[i];
        MemFree(old);
        data_ = fresh;
        count_ = n;
    }

    T *Data() const { return static_cast<T *>(data_); }
    T *At(uint32_t index) const { return Data() + index; }
    T &operator[](uint32_t index) const { return Data()[index]; }
    T *Back() const { return Data() + count_ - 1; }
};
