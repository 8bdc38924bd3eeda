// conversions.cpp - name/value arrays, string arrays and wide strings.
#include "vb/conversions.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace zelex::vb {
namespace {

// Ends one SafeArrayAccessData when it goes out of scope.
class DataAccess {
public:
    explicit DataAccess(SAFEARRAY *array) : array_(array) {
        if (FAILED(SafeArrayAccessData(array_, &data_))) array_ = nullptr;
    }
    ~DataAccess() {
        if (array_ != nullptr) SafeArrayUnaccessData(array_);
    }
    DataAccess(const DataAccess &) = delete;
    DataAccess &operator=(const DataAccess &) = delete;
    bool ok() const { return array_ != nullptr; }
    template <class T>
    T *elements() const {
        return static_cast<T *>(data_);
    }

private:
    SAFEARRAY *array_;
    void *data_ = nullptr;
};

// An array made by a conversion: destroyed unless handed to the caller.
class NewArray {
public:
    NewArray() = default;
    ~NewArray() { SafeArrayDestroy(array_); }
    NewArray(const NewArray &) = delete;
    NewArray &operator=(const NewArray &) = delete;
    SAFEARRAY *get() const { return array_; }
    void reset(SAFEARRAY *array) { array_ = array; }
    SAFEARRAY *release() {
        SAFEARRAY *array = array_;
        array_ = nullptr;
        return array;
    }

private:
    SAFEARRAY *array_ = nullptr;
};

// Converts the wide string `text` with the current locale into `out`,
// at most `max` bytes and a terminator (`out` holds max + 1 bytes).  False
// when a character has no multibyte form in the locale.
bool WideToBytes(BSTR text, char *out, std::size_t max) {
    const wchar_t *source = text;
    std::mbstate_t state{};
    const std::size_t written = std::wcsrtombs(out, &source, max, &state);
    if (written == static_cast<std::size_t>(-1)) {
        out[0] = '\0';
        return false;
    }
    out[written] = '\0';
    return true;
}

// The text of a fixed-size field, which may lack its terminator.
std::string FieldText(const char *field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The first-dimension bounds of `array` as an element count.
bool ElementCount(SAFEARRAY *array, std::size_t *count) {
    int32_t lower = 0;
    int32_t upper = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
    const int64_t elements = static_cast<int64_t>(upper) - lower + 1;
    *count = elements > 0 ? static_cast<std::size_t>(elements) : 0;
    return true;
}

bool IsPairArray(SAFEARRAY *array) {
    return SafeArrayGetDim(array) == 1 && SafeArrayGetElemsize(array) == sizeof(PropertyPair);
}

// Makes the caller's string array hold `count` elements, lower bound 1, the
// first ones the bytes of the texts `next(&text)` delivers while it returns
// true, the rest empty.  A null *array receives a new array on success; an
// existing one must be a one-dimensional string array and is resized.
template <class Next>
bool FillStringArray(SAFEARRAY **array, int32_t count, Next &&next) {
    if (array == nullptr || count < 0) return false;
    NewArray made;
    SAFEARRAY *target = *array;
    const SAFEARRAYBOUND bound{static_cast<uint32_t>(count), 1};
    if (target == nullptr) {
        target = SafeArrayCreate(VT_BSTR, 1, &bound);
        if (target == nullptr) return false;
        made.reset(target);
    } else {
        // Only a string array may receive strings: elements of another size
        // would be written past.
        if (SafeArrayGetDim(target) != 1 || SafeArrayGetElemsize(target) != sizeof(BSTR) ||
            (target->fFeatures & FADF_BSTR) == 0 || FAILED(SafeArrayRedim(target, &bound))) {
            return false;
        }
    }
    if (count > 0) {
        DataAccess access(target);
        if (!access.ok()) return false;
        BSTR *elements = access.elements<BSTR>();
        std::string_view element;
        int32_t stored = 0;
        while (stored < count && next(&element)) {
            BSTR text = SysAllocStringByteLen(element.data(), static_cast<uint32_t>(element.size()));
            if (text == nullptr) return false;
            SysFreeString(elements[stored]);
            elements[stored++] = text;
        }
        // Elements not reached hold no strings of an earlier call.
        for (int32_t i = stored; i < count; ++i) {
            SysFreeString(elements[i]);
            elements[i] = nullptr;
        }
    }
    if (made.get() != nullptr) *array = made.release();
    return true;
}

}  // namespace

bool ListElementReader::NextListElement(std::string_view *element) {
    SetOperationName("__GetListElement");
    TraceMessage("Started...");
    if (done_) return false;
    const char *comma = std::strchr(next_, ',');
    const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - next_) : std::strlen(next_);
    *element = std::string_view(next_, length < kListElementMax ? length : kListElementMax);
    if (comma != nullptr) {
        next_ = comma + 1;
        TraceMessage("Ended...");
    } else {
        done_ = true;
    }
    return true;
}

BSTR ToWideString(const char *text) {
    if (text == nullptr) text = "";
    const char *source = text;
    std::mbstate_t state{};
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1) || length > UINT32_MAX) return nullptr;
    BSTR wide = SysAllocStringLen(nullptr, static_cast<uint32_t>(length));
    if (wide == nullptr) return nullptr;
    source = text;
    state = std::mbstate_t{};
    if (std::mbsrtowcs(wide, &source, length, &state) != length) {
        SysFreeString(wide);
        return nullptr;
    }
    return wide;
}

bool PropertyArrayToList(SAFEARRAY *array, PropertyStruct *list) {
    std::size_t count = 0;
    if (!ElementCount(array, &count) || !IsPairArray(array)) return false;
    DataAccess access(array);
    if (!access.ok()) return false;
    const PropertyPair *pairs = access.elements<const PropertyPair>();
    std::size_t index = 0;
    for (PropertyStruct *node = list; node != nullptr && index < count; node = node->next, ++index) {
        const PropertyPair &pair = pairs[index];
        const bool filled = SysStringByteLen(pair.name) > 0 && SysStringByteLen(pair.value) > 0 &&
                            WideToBytes(pair.name, node->name, kPairNameMax) &&
                            WideToBytes(pair.value, node->value, kPairValueMax);
        if (!filled) {
            node->name[0] = '\0';
            node->value[0] = '\0';
            return false;
        }
    }
    return true;
}

bool PropertyListToArray(const PropertyStruct *list, SAFEARRAY **array, int32_t count) {
    if (array == nullptr || count < 0) return false;
    NewArray made;
    SAFEARRAY *target = *array;
    if (target == nullptr) {
        if (FAILED(SafeArrayAllocDescriptor(1, &target))) return false;
        made.reset(target);
        // Each element is one PropertyPair (two strings), and the array owns
        // the strings, so that destroying it releases them.
        target->cbElements = sizeof(PropertyPair);
        target->fFeatures = FADF_RECORD;
        target->rgsabound[0] = SAFEARRAYBOUND{static_cast<uint32_t>(count), 1};
        if (FAILED(SafeArrayAllocData(target))) return false;
    } else {
        const SAFEARRAYBOUND bound{static_cast<uint32_t>(count), 0};
        if (!IsPairArray(target) || FAILED(SafeArrayRedim(target, &bound))) return false;
    }
    {
        DataAccess access(target);
        if (!access.ok()) return false;
        PropertyPair *pairs = access.elements<PropertyPair>();
        const PropertyStruct *node = list;
        for (int32_t i = 0; i < count; ++i) {
            BSTR name = nullptr;
            BSTR value = nullptr;
            if (node != nullptr) {
                name = ToWideString(FieldText(node->name, sizeof node->name).c_str());
                value = ToWideString(FieldText(node->value, sizeof node->value).c_str());
                if (name == nullptr || value == nullptr) {
                    SysFreeString(name);
                    SysFreeString(value);
                    return false;
                }
                node = node->next;
            }
            SysFreeString(pairs[i].name);
            SysFreeString(pairs[i].value);
            pairs[i].name = name;
            pairs[i].value = value;
        }
    }
    if (made.get() != nullptr) *array = made.release();
    return true;
}

bool ListToStringArray(const char *list, SAFEARRAY **array, int32_t count) {
    ListElementReader reader(list);
    return FillStringArray(array, count, [&](std::string_view *element) {
        return list != nullptr && reader.NextListElement(element);
    });
}

bool StringsToStringArray(const std::vector<std::string_view> &strings, SAFEARRAY **array) {
    if (strings.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    std::size_t next = 0;
    return FillStringArray(array, static_cast<int32_t>(strings.size()), [&](std::string_view *element) {
        *element = strings[next++];
        return true;
    });
}

}  // namespace zelex::vb
