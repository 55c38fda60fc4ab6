#include "window.h"

#include <utility>

C_window::C_window(C_window *parent_window, T_layout layout_cb, T_paint paint_cb, T_input input_cb,
                   T_list_command list_command_cb, T_tick tick_cb)
    : parent(parent_window),
      layout(std::move(layout_cb)),
      paint(std::move(paint_cb)),
      tick(std::move(tick_cb)),
      input(std::move(input_cb)),
      list_command(std::move(list_command_cb))
{
}

C_window::~C_window()
{
    periodic_timer.reset();
    repaint_timer.reset();
    menu = nullptr;
    // Last: releasing the parent may destroy the rest of the stack below.
    parent = nullptr;
}
