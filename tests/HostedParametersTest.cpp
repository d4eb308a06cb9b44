// The parameter list as a host sees it through the bundle.
#include "HostedSupport.h"

#include "ParameterTable.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// Keeps the low byte of each UTF-16 unit until the terminator, which is enough for the ASCII texts
// compared here; a null pointer gives an empty string.
std::string ascii(const TChar* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
    return out;
}
} // namespace

TEST(HostedParameters, ListMatchesTheTableInRegistrationOrder) {
    auto host = Hosted::load();
    IEditController* controller = host->controller();
    // The table and the controller must agree on 161 entries; valid indices run from 0 to 160.
    ASSERT_EQ(controller->getParameterCount(), 161);
    for (int32 i = 0; i < 161; ++i) {
        const auto& p = TarnwellPlugin::kParameterTable[i];
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(p.title);
        EXPECT_EQ(info.id, p.id);
        EXPECT_EQ(ascii(info.title), p.title);
        EXPECT_EQ(ascii(info.units), p.unit);
        EXPECT_EQ(info.stepCount, p.stepCount());
        // The declared default must match the table's start value to within rounding of the
        // normalised double.
        EXPECT_NEAR(info.defaultNormalizedValue, TarnwellPlugin::startNormalized(p), 1e-15);
        EXPECT_EQ(info.flags, p.flags);
        EXPECT_EQ(info.unitId, kRootUnitId);
    }
    ParameterInfo first{}, last{};
    controller->getParameterInfo(0, first);
    controller->getParameterInfo(160, last);
    EXPECT_EQ(ascii(first.title), "Frequency");
    EXPECT_EQ(ascii(last.title), "Step 16");
    ParameterInfo none{};
    // One past the last index must be refused rather than answered.
    EXPECT_NE(controller->getParameterInfo(161, none), kResultOk);
}

TEST(HostedParameters, CutoffMappingAndDisplayStrings) {
    auto host = Hosted::load();
    IEditController* c = host->controller();
    ParameterInfo cutoff{};
    // Registration index 41 holds id 112, so indices and ids are not interchangeable.
    ASSERT_EQ(c->getParameterInfo(41, cutoff), kResultOk);
    ASSERT_EQ(cutoff.id, 112u);
    EXPECT_NEAR(c->normalizedParamToPlain(112, cutoff.defaultNormalizedValue), 12000.0, 1e-9);
    // The three points fit 20·900^n: at 0.5 that gives 20·30 = 600, the geometric middle of 20 and
    // 18000.
    EXPECT_NEAR(c->normalizedParamToPlain(112, 0.0), 20.0, 1e-12);
    EXPECT_NEAR(c->normalizedParamToPlain(112, 1.0), 18000.0, 1e-9);
    EXPECT_NEAR(c->normalizedParamToPlain(112, 0.5), 600.0, 1e-9);
    // Plain values outside 20 to 18000 are clamped, so 5 maps to 0 and 30000 to 1.
    EXPECT_EQ(c->plainParamToNormalized(112, 5.0), 0.0);
    EXPECT_NEAR(c->plainParamToNormalized(112, 30000.0), 1.0, 1e-15);

    // For list parameters the normalised value picks an entry; 7/23 on a list with 23 steps
    // selects entry 7 of the 24 entries.
    const struct { ParamID id; double normalized; const char* text; } strings[] = {
        {100, 40.0 / 180.0, "60.0"}, {112, cutoff.defaultNormalizedValue, "12000"}, {112, 0.0, "20"},
        {112, 1.0, "18000"},         {179, 7.0 / 23.0, "Classic 2"},                {179, 1.0, "Dark Boom"},
        {118, 0.25, "Studio"},       {116, 1.0, "95.0000"},
    };
    for (const auto& s : strings) {
        String128 text{};
        ASSERT_EQ(c->getParamStringByValue(s.id, s.normalized, text), kResultOk);
        EXPECT_EQ(ascii(text), s.text) << s.id;
    }
}
