#include "display_keys.h"

#include "ce_input.h"

namespace {

struct S_key_entry {
    uint32_t virtual_key;
    int32_t code;
    uint32_t held_bit;
};

const S_key_entry KEYS[] = {
    {VK_BACK, KEY_BACK, KEY_STATE_BACK},
    {VK_TAB, KEY_TAB, 0},
    {VK_RETURN, KEY_ENTER, KEY_STATE_ENTER},
    {VK_SHIFT, KEY_SHIFT, KEY_STATE_SHIFT},
    {VK_CONTROL, KEY_CONTROL, KEY_STATE_CONTROL},
    {VK_MENU, KEY_ALT, 0},
    {VK_ESCAPE, KEY_ESCAPE, 0},
    {VK_SPACE, KEY_SPACE, 0},
    {VK_LEFT, KEY_LEFT, KEY_STATE_LEFT},
    {VK_UP, KEY_UP, KEY_STATE_UP},
    {VK_RIGHT, KEY_RIGHT, KEY_STATE_RIGHT},
    {VK_DOWN, KEY_DOWN, KEY_STATE_DOWN},
    {VK_DELETE, KEY_DELETE, 0},
    {VK_F1, KEY_SOFT_LEFT, KEY_STATE_SOFT_LEFT},
    {VK_F2, KEY_SOFT_RIGHT, KEY_STATE_SOFT_RIGHT},
    {VK_F3, KEY_F3, 0},
    {VK_F4, KEY_F4, 0},
    {VK_F8, KEY_STAR, 0},
    {VK_F9, KEY_HASH, 0},
    {VK_APP1, KEY_APP1, 0},
    {VK_APP2, KEY_APP2, 0},
    {VK_APP3, KEY_APP3, 0},
    {VK_APP4, KEY_APP4, 0},
};

const S_key_entry *Find(uint32_t virtual_key)
{
    for (const S_key_entry &k : KEYS)
        if (k.virtual_key == virtual_key)
            return &k;
    return nullptr;
}

}  // namespace

uint32_t HeldBitOfKey(uint32_t vk)
{
    if (vk >= '0' && vk <= '9')
        return uint32_t(KEY_STATE_DIGIT_0) << (vk - '0');
    const S_key_entry *k = Find(vk);
    return k ? k->held_bit : 0;
}

int32_t KeyCodeOfKey(uint32_t vk, bool shift_held)
{
    if (vk >= '0' && vk <= '9')
        return int32_t(vk);
    if (vk >= 'A' && vk <= 'Z')
        return shift_held ? int32_t(vk) : int32_t(vk - 'A' + 'a');
    const S_key_entry *k = Find(vk);
    return k ? k->code : 0;
}
