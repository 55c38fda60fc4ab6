// C_file_browser: the player's home screen, a centred list of the file list's entries with a
// thumbnail, the name, size and playing time of each, a title with the position, a scroll bar,
// a menu and soft keys. Thumbnails are made one per 50 ms tick while visible rows lack one.
#pragma once

#include <cstdint>

#include "image.h"
#include "smart_ptr.h"
#include "vector.h"
#include "widgets.h"
#include "window.h"

struct S_thumbnail_slot {
    C_smart_ptr<C_image> image;   // null: not made yet
    int32_t duration = -1;        // whole seconds; -1 unknown
};

class C_file_browser : public C_window {
public:
    using C_window::C_window;
    // The framework stops the periodic timer while the browser is covered or inactive.
    int32_t OnActivate(C_window *) override { return 0; }

    // Empties the slots and refills them with one {null, -1} per file-list entry.
    void ResetThumbnails(uint32_t count)
    {
        thumbnails.Clear();
        S_thumbnail_slot empty;
        thumbnails.Resize(count, empty);
    }

    S_list_view view;
    S_rect list_area = S_rect();   // the list panel, title line included
    int32_t row_height = 0;
    int32_t inset_x = 0, inset_y = 0;
    int32_t thumbnail_width = 0, thumbnail_height = 0;
    C_smart_ptr<C_image> placeholder;   // "thumbnail.png"
    void *change_hook = nullptr;
    C_vector<S_thumbnail_slot> thumbnails;
};
