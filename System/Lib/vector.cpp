// The array algorithms shared by every C_vector instance.
#include "vector.h"

#include "mem_alloc.h"

C_vector_base::C_vector_base(uint32_t element_size, uint32_t growth_step)
    : element_size_(element_size), capacity_(0), count_(0), growth_step_(growth_step), data_(nullptr)
{
    if (!growth_step_)
        growth_step_ = element_size_ ? 1024 / element_size_ : 1;
    // An element above 1024 bytes would give no growth at all.
    if (!growth_step_)
        growth_step_ = 1;
}

uint8_t *C_vector_base::Relocate(uint32_t new_capacity, bool keep_old)
{
    uint8_t *block = static_cast<uint8_t *>(MemAlloc(BlockBytes(new_capacity, element_size_)));
    if (count_)
        MemCopy(block, data_, count_ * element_size_);
    uint8_t *old = data_;
    data_ = block;
    capacity_ = new_capacity;
    if (keep_old)
        return old;
    MemFree(old);
    return nullptr;
}

void C_vector_base::PushBack(const void *src)
{
    // The old block lives until the copy is made: the source may be one of its elements.
    uint8_t *old = nullptr;
    if (count_ == capacity_) {
        uint32_t grown = capacity_ + growth_step_;
        old = Relocate(grown ? grown : 1, true);
    }
    void *slot = At(count_);
    ConstructElement(slot);
    AssignElement(slot, src);
    ++count_;
    // The old bytes were moved, not copied: the elements there are not destroyed.
    MemFree(old);
}

void C_vector_base::PopBack()
{
    --count_;
    DestroyElement(At(count_));
}

void C_vector_base::Insert(uint32_t index, const void *src, uint32_t n)
{
    if (!n)
        return;
    Reserve(count_ + n);
    count_ += n;
    // Move up by n places, the highest element first.
    for (uint32_t i = count_ - n; i-- > index;)
        MemCopy(At(i + n), At(i), element_size_);
    const uint8_t *from = static_cast<const uint8_t *>(src);
    for (uint32_t i = 0; i < n; ++i, from += element_size_) {
        ConstructElement(At(index + i));
        AssignElement(At(index + i), from);
    }
}

void C_vector_base::Erase(uint32_t index, uint32_t n)
{
    if (!n)
        return;
    for (uint32_t i = 0; i < n; ++i)
        DestroyElement(At(index + i));
    memmove(At(index), At(index + n), (count_ - index - n) * element_size_);
    count_ -= n;
}

void C_vector_base::Resize(uint32_t n, const void *fill)
{
    if (n < count_) {
        while (count_ > n)
            DestroyElement(At(--count_));
        return;
    }
    // Growing moves the block: keep the fill element's place when it is one of ours.
    const uint8_t *f = static_cast<const uint8_t *>(fill);
    bool own = f >= data_ && f < data_ + count_ * element_size_;
    uint32_t offset = own ? uint32_t(f - data_) : 0;
    Reserve(n);
    if (own)
        f = data_ + offset;
    while (count_ < n)
        PushBack(f);
}

void C_vector_base::Reserve(uint32_t n)
{
    uint32_t target = n;
    if (target < capacity_)
        target = capacity_;
    if (target < count_)
        target = count_;
    if (target != capacity_)
        Relocate(target, false);
}

void C_vector_base::Clear()
{
    while (count_)
        DestroyElement(At(--count_));
}

void C_vector_base::Assign(const C_vector_base &other)
{
    if (&other == this)
        return;
    Clear();
    Reserve(other.count_);
    count_ = other.count_;
    for (uint32_t i = count_; i-- > 0;) {
        ConstructElement(At(i));
        AssignElement(At(i), other.At(i));
    }
}
