// Wireless MMX detection: the platform's processor-feature query, looked up by name in the core
// module, so that a platform without the query simply has no Wireless MMX.
#include "arm_wireless_mmx.h"

#include "ce_library.h"

namespace {
const uint32_t FEATURE_INTEL_WMMX = 0x80010003;
}

bool IsWirelessMmxPresent()
{
    HMODULE core = LoadLibraryW(u"Coredll.dll");
    if (!core)
        return false;
    bool present = false;
    typedef BOOL (*T_feature_query)(DWORD);
    T_feature_query query = reinterpret_cast<T_feature_query>(GetProcAddressW(core, u"IsProcessorFeaturePresent"));
    if (query)
        present = query(FEATURE_INTEL_WMMX) != 0;
    FreeLibrary(core);
    return present;
}
