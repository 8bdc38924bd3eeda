// vb_support.h - building and reading automation strings and arrays in the
// tests of the Visual Basic-style interface, the C locale switch, and a
// check that nothing a test made is left allocated.
#ifndef TESTS_REPOSITORY_VB_SUPPORT_H
#define TESTS_REPOSITORY_VB_SUPPORT_H

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "automation.h"
#include "vbzelex.h"

namespace vb_test {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Sets LC_CTYPE for the life of the object.
class Locale {
public:
    explicit Locale(const char *name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~Locale() { std::setlocale(LC_CTYPE, old_.c_str()); }
    Locale(const Locale &) = delete;
    Locale &operator=(const Locale &) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

// Bytes of a string array element or string variable.
inline std::string Bytes(BSTR text) {
    return text != nullptr ? std::string(reinterpret_cast<const char *>(text), SysStringByteLen(text)) : std::string();
}
inline std::wstring Wide(BSTR text) {
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

inline int32_t LowerBound(SAFEARRAY *array) {
    int32_t bound = -99;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &bound));
    return bound;
}

// A name/value array of PropertyPair records, lower bound `lower`.
inline SAFEARRAY *MakePairs(const Pairs &pairs, int32_t lower = 1) {
    SAFEARRAYBOUND bound{static_cast<uint32_t>(pairs.size()), lower};
    SAFEARRAY *array = SafeArrayCreateRecord(sizeof(PropertyPair), 1, &bound);
    void *data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(array, &data));
    auto *elements = static_cast<PropertyPair *>(data);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        elements[i].name = SysAllocStringLen(pairs[i].first.data(), static_cast<uint32_t>(pairs[i].first.size()));
        elements[i].value = SysAllocStringLen(pairs[i].second.data(), static_cast<uint32_t>(pairs[i].second.size()));
    }
    SafeArrayUnaccessData(array);
    return array;
}

inline Pairs ReadPairs(SAFEARRAY *array) {
    Pairs pairs;
    int32_t lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(sizeof(PropertyPair), SafeArrayGetElemsize(array));
    void *data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(array, &data));
    for (int32_t i = 0; i <= upper - lower; ++i) {
        const PropertyPair &pair = static_cast<PropertyPair *>(data)[i];
        pairs.emplace_back(Wide(pair.name), Wide(pair.value));
    }
    SafeArrayUnaccessData(array);
    return pairs;
}

inline std::vector<std::string> ReadStrings(SAFEARRAY *array) {
    std::vector<std::string> strings;
    int32_t lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    void *data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(array, &data));
    for (int32_t i = 0; i <= upper - lower; ++i) strings.push_back(Bytes(static_cast<BSTR *>(data)[i]));
    SafeArrayUnaccessData(array);
    return strings;
}

// An array variable destroyed at the end of the test.
struct ArrayVar {
    ArrayVar() = default;
    explicit ArrayVar(SAFEARRAY *made) : array(made) {}
    ~ArrayVar() { EXPECT_EQ(S_OK, SafeArrayDestroy(array)); }
    ArrayVar(const ArrayVar &) = delete;
    ArrayVar &operator=(const ArrayVar &) = delete;
    SAFEARRAY *array = nullptr;
};

// A string variable released at the end of the test.
struct StringVar {
    ~StringVar() { SysFreeString(text); }
    BSTR text = nullptr;
};

// Records the live strings and arrays at construction and checks, at
// destruction, that they are back to those numbers.
class NoLeaks {
public:
    NoLeaks() : strings_(Automation_Test_LiveStrings()), arrays_(Automation_Test_LiveArrays()) {
        Automation_Test_ClearFaults();
    }
    ~NoLeaks() {
        Automation_Test_ClearFaults();
        EXPECT_EQ(strings_, Automation_Test_LiveStrings()) << "BSTRs left allocated";
        EXPECT_EQ(arrays_, Automation_Test_LiveArrays()) << "arrays left allocated";
    }
    NoLeaks(const NoLeaks &) = delete;
    NoLeaks &operator=(const NoLeaks &) = delete;

private:
    int64_t strings_;
    int64_t arrays_;
};

}  // namespace vb_test

#endif  // TESTS_REPOSITORY_VB_SUPPORT_H
