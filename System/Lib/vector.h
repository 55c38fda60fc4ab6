// C_vector: a growable array. The array algorithms live once in C_vector_base and reach the
// elements through three virtual operations that each typed instance supplies.
//
// Elements are moved inside the array and between blocks as raw bytes, so an element type must
// survive a bytewise move (strings and smart pointers do: they are one pointer each).
// Indices are not checked; callers keep them within the count. A full array grows by a fixed
// step of 1024 bytes' worth of elements, not by doubling.
#pragma once

#include <cstdint>
#include <new>

#include "mem_alloc.h"

class C_vector_base {
public:
    // growth_step 0: 1024 / element size elements (at least 1).
    C_vector_base(uint32_t element_size, uint32_t growth_step);
    // The instance's destructor clears the elements; this frees the block. (Inline, with no other
    // out-of-line virtual, so that code built with RTTI can derive from this class.)
    virtual ~C_vector_base() { MemFree(data_); }

    virtual void ConstructElement(void *at) = 0;
    virtual void DestroyElement(void *at) = 0;
    virtual void AssignElement(void *dst, const void *src) = 0;

    uint32_t Size() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t GrowthStep() const { return growth_step_; }
    void *At(uint32_t index) const { return data_ + index * element_size_; }
    void *End() const { return At(count_); }

    // Appends a copy of the source, which may be an element of this array.
    void PushBack(const void *src);
    void PopBack();
    // Copies of n source elements before index; the source must not lie in this array.
    void Insert(uint32_t index, const void *src, uint32_t n);
    void Erase(uint32_t index, uint32_t n);
    // Shrinks from the end, or grows with copies of fill (which may be an element of this array).
    void Resize(uint32_t n, const void *fill);
    // Capacity at least n; never shrinks.
    void Reserve(uint32_t n);
    // Destroys every element; the block is kept.
    void Clear();
    void Assign(const C_vector_base &other);

    C_vector_base(const C_vector_base &) = delete;
    C_vector_base &operator=(const C_vector_base &) = delete;

protected:
    // Replaces the block by one of new_capacity elements, the elements moved bytewise. The old
    // block is returned, not freed, when keep_old is set (its bytes may still be read).
    uint8_t *Relocate(uint32_t new_capacity, bool keep_old);

    uint32_t element_size_;
    uint32_t capacity_;
    uint32_t count_;
    uint32_t growth_step_;
    uint8_t *data_;
};

template <class T>
class C_vector : public C_vector_base {
public:
    C_vector() : C_vector_base(sizeof(T), 0) {}
    ~C_vector() override { Clear(); }

    void ConstructElement(void *at) override { new (at) T; }
    void DestroyElement(void *at) override { static_cast<T *>(at)->~T(); }
    void AssignElement(void *dst, const void *src) override
    {
        *static_cast<T *>(dst) = *static_cast<const T *>(src);
    }

    T *Data() const { return reinterpret_cast<T *>(data_); }
    T *At(uint32_t index) const { return Data() + index; }
    T *End() const { return Data() + count_; }
    T &operator[](uint32_t index) const { return Data()[index]; }
    T *Back() const { return Data() + count_ - 1; }

    using C_vector_base::Erase;
    using C_vector_base::Insert;

    // Returns the new last element.
    T *PushBack(const T &value)
    {
        C_vector_base::PushBack(&value);
        return Back();
    }
    void Insert(uint32_t index, const T &value) { C_vector_base::Insert(index, &value, 1); }
    void Insert(uint32_t index, const T *first, const T *last)
    {
        C_vector_base::Insert(index, first, uint32_t(last - first));
    }
    void Erase(T *element) { C_vector_base::Erase(uint32_t(element - Data()), 1); }
    void Erase(T *first, T *last) { C_vector_base::Erase(uint32_t(first - Data()), uint32_t(last - first)); }
    void Resize(uint32_t n, const T &fill) { C_vector_base::Resize(n, &fill); }
};
