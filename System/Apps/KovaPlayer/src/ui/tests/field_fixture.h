// A framework application with the shipped archive's texts and fonts for the field tests (which
// name "KOVA_TEST_USES kova_resources"), and a field without a platform behind it.
#pragma once

#include <string>
#include <vector>

#include "build_product.h"
#include "cehost.h"
#include "framework_fakes.h"
#include "input_field.h"
#include "run_command.h"
#include "zip_archive.h"

namespace field_fixture {

inline uint32_t &Now()
{
    static uint32_t now = 1000;
    return now;
}
inline uint32_t Clock() { return Now(); }

class C_field_app : public fakes::C_test_app {
public:
    explicit C_field_app(const std::string &root)
    {
        LoadShippedResources(root, KOVA_PRODUCT(kova_resources));
        clock = Clock;
    }
};

// The base field's own behaviour; the platform operations do nothing.
class C_plain_field : public C_input_field {
public:
    using C_input_field::C_input_field;
    const char16_t *GetText() const override { return TextUnits(); }
    int32_t GetLength() const override { return TextLength(); }
    void Cut() override {}
    void Copy() override {}
    bool CanEdit() override { return !masked; }
    void Paste() override {}
};

// Columns of a row of the 16-bit back buffer that hold the pixel.
inline std::vector<int32_t> ColumnsOf(fakes::C_fake_display &display, int32_t y, uint16_t pixel)
{
    std::vector<int32_t> columns;
    const uint16_t *row = static_cast<const uint16_t *>(display.GetBackBuffer()) + y * display.GetWidth();
    for (int32_t x = 0; x < display.GetWidth(); x++)
        if (row[x] == pixel)
            columns.push_back(x);
    return columns;
}

inline std::u16string Text(const C_input_field &field)
{
    return std::u16string(field.TextUnits(), size_t(field.TextLength()));
}

}  // namespace field_fixture
