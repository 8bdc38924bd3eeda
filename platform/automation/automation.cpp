// automation.cpp - length-prefixed wide strings (BSTR) and arrays
// (SAFEARRAY) for the Visual Basic-style interface of libzelex.
//
// A BSTR is a block of an 8-byte header, the contents and a zero tail:
//
//     [uint32 marker][uint32 byte length][contents ...][zeros]
//                                        ^ the BSTR points here
//
// The tail holds enough zero bytes to end the contents as a wchar_t string
// also when the byte length is not a multiple of sizeof(wchar_t).
#include "automation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

constexpr uint32_t kStringMarker = 0x52545342;  // "BSTR"
// Size of the marker and byte-length words in front of the contents; BlockOf steps back by this
// much from a BSTR to reach the start of its block.
constexpr std::size_t kHeader = 8;
// Upper limit for cLocks: once an array has this many outstanding SafeArrayAccessData calls,
// further calls return E_UNEXPECTED instead of wrapping the counter.
constexpr uint32_t kMaxLocks = 0xFFFF;
// Blocks larger than this are refused rather than attempted: sizes of
// arrays and strings stay far from the limits of size_t arithmetic.
constexpr std::size_t kMaxBlock = std::size_t{1} << 40;

// Count of live strings and arrays. Each successful allocation raises a count and each free lowers
// it, and the test hooks read them to detect leaks.
std::atomic<int64_t> g_live_strings{0};
std::atomic<int64_t> g_live_arrays{0};

// ---- Fault injection ----------------------------------------------------------

enum Faultable {
    // The order here must match kFaultableNames, because Automation_Test_InjectFault uses a name's
    // index there as the enum value.
    kAllocStringLen,
    kAllocStringByteLen,
    kCreate,
    kAllocDescriptor,
    kAllocData,
    kRedim,
    kGetLBound,
    kAccessData,
    kFaultableCount
};
constexpr std::string_view kFaultableNames[kFaultableCount] = {"SysAllocStringLen",  "SysAllocStringByteLen",
                                                               "SafeArrayCreate",    "SafeArrayAllocDescriptor",
                                                               "SafeArrayAllocData", "SafeArrayRedim",
                                                               "SafeArrayGetLBound", "SafeArrayAccessData"};

// The schedule for one function: the first `skip` calls pass, the next `count` calls fail, and
// later calls pass again. With skip 2 and count 1, calls one and two succeed, call three fails,
// and call four succeeds.
struct Fault {
    int32_t skip = 0;
    int32_t count = 0;
};
std::mutex g_fault_mutex;
Fault g_faults[kFaultableCount];
// Set once a test first injects a fault: until then no call takes the lock.
std::atomic<bool> g_faults_used{false};

// Each call uses up one step of the schedule for `which`. The relaxed flag check keeps calls
// lock-free until a fault has been injected; after that, every faultable call takes the mutex.
bool Fails(Faultable which) {
    if (!g_faults_used.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    Fault &fault = g_faults[which];
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    if (fault.count > 0) {
        --fault.count;
        return true;
    }
    return false;
}

// ---- Strings ---------------------------------------------------------------------

unsigned char *BlockOf(BSTR text) { return reinterpret_cast<unsigned char *>(text) - kHeader; }

// Reads the second header word with memcpy, so no uint32_t pointer into the byte block is needed.
uint32_t ByteLengthOf(BSTR text) {
    uint32_t length = 0;
    std::memcpy(&length, BlockOf(text) + 4, sizeof length);
    return length;
}

// A new BSTR of `length` bytes copied from `bytes` (zeros when null).
BSTR AllocBytes(const void *bytes, std::size_t length) {
    // The byte length must fit the 32-bit header field; kMaxBlock only matters where size_t is
    // narrower than 64 bits.
    if (length > kMaxBlock || length > UINT32_MAX) return nullptr;
    // Pads the contents to a whole number of wchar_t and then adds one full zero wchar_t. With a
    // 4-byte wchar_t and length 5, the tail is 4 + 3 = 7 bytes, so contents plus tail make 12
    // bytes; with length 8, the tail is 4.
    const std::size_t tail = sizeof(wchar_t) + (sizeof(wchar_t) - length % sizeof(wchar_t)) % sizeof(wchar_t);
    auto *block = static_cast<unsigned char *>(std::malloc(kHeader + length + tail));
    if (block == nullptr) return nullptr;
    const uint32_t length32 = static_cast<uint32_t>(length);
    std::memcpy(block, &kStringMarker, 4);
    std::memcpy(block + 4, &length32, 4);
    if (bytes != nullptr) {
        std::memcpy(block + kHeader, bytes, length);
    } else {
        std::memset(block + kHeader, 0, length);
    }
    std::memset(block + kHeader + length, 0, tail);
    // Counted only after every step that can fail, so a null return leaves the count unchanged.
    g_live_strings.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<BSTR>(block + kHeader);
}

// ---- Arrays -------------------------------------------------------------------------

std::size_t DescriptorSize(uint32_t dims) {
    // The descriptor ends in rgsabound, so the block is sized to hold `dims` bounds after the
    // fixed fields.
    return offsetof(SAFEARRAY, rgsabound) + static_cast<std::size_t>(dims) * sizeof(SAFEARRAYBOUND);
}

// The number of elements the bounds describe; false when the data would
// exceed kMaxBlock bytes.
bool ElementCount(const SAFEARRAY *array, std::size_t *count) {
    // Starts at 1 so that the loop forms the product of all cElements; any dimension of 0 makes
    // the count 0. Bounds of 3 and 4 with 8-byte elements give n = 12 and 96 bytes.
    std::size_t n = 1;
    for (uint32_t d = 0; d < array->cDims; ++d) {
        if (__builtin_mul_overflow(n, std::size_t{array->rgsabound[d].cElements}, &n)) return false;
    }
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(n, std::size_t{array->cbElements}, &bytes) || bytes > kMaxBlock) return false;
    *count = n;
    return true;
}

// The strings an element of this array owns: BSTR fields, none, or (for
// an inconsistent descriptor) -1.
int StringsPerElement(const SAFEARRAY *array) {
    // A BSTR element must be exactly one pointer. A record counts as a row of BSTR fields, so a
    // 24-byte record with 8-byte pointers owns 3 strings.
    if ((array->fFeatures & FADF_BSTR) != 0) return array->cbElements == sizeof(BSTR) ? 1 : -1;
    if ((array->fFeatures & FADF_RECORD) != 0) {
        if (array->cbElements == 0 || array->cbElements % sizeof(BSTR) != 0) return -1;
        return static_cast<int>(array->cbElements / sizeof(BSTR));
    }
    return 0;
}

// Releases the strings owned by elements [first, last) and sets them null.
void ReleaseStrings(SAFEARRAY *array, std::size_t first, std::size_t last) {
    const int per_element = StringsPerElement(array);
    if (per_element <= 0 || array->pvData == nullptr) return;
    auto *fields = static_cast<BSTR *>(array->pvData);
    // Element indices become field indices: elements [2, 4) with 3 strings each cover fields 6 to
    // 11. Nulling each field makes a later release of the same fields a no-op in SysFreeString.
    for (std::size_t i = first * per_element; i < last * per_element; ++i) {
        SysFreeString(fields[i]);
        fields[i] = nullptr;
    }
}

// Frees only the descriptor; callers must free pvData first.
void FreeDescriptor(SAFEARRAY *array) {
    std::free(array);
    g_live_arrays.fetch_sub(1, std::memory_order_relaxed);
}

// The bounds are copied before SafeArrayAllocData because ElementCount reads them. If the data
// allocation fails, the descriptor is freed, so the live count returns to its earlier value.
SAFEARRAY *CreateArray(uint16_t features, uint32_t element_size, uint32_t dims, const SAFEARRAYBOUND *bounds) {
    if (dims == 0 || bounds == nullptr) return nullptr;
    SAFEARRAY *array = nullptr;
    if (FAILED(SafeArrayAllocDescriptor(dims, &array))) return nullptr;
    array->fFeatures = features;
    array->cbElements = element_size;
    std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
    if (FAILED(SafeArrayAllocData(array))) {
        FreeDescriptor(array);
        return nullptr;
    }
    return array;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR *text) {
    if (text == nullptr) return nullptr;
    // wcslen does not count the terminator; AllocBytes writes its own zero tail.
    return AllocBytes(text, std::wcslen(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR *text, uint32_t length) {
    // An injected fault looks like an allocation failure: a null result.
    if (Fails(kAllocStringLen)) return nullptr;
    // The multiplication is widened to size_t, so a large character count cannot wrap in 32 bits;
    // AllocBytes then refuses byte lengths above UINT32_MAX.
    return AllocBytes(text, std::size_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char *bytes, uint32_t length) {
    if (Fails(kAllocStringByteLen)) return nullptr;
    return AllocBytes(bytes, length);
}

void SysFreeString(BSTR text) {
    if (text == nullptr) return;
    // The BSTR points past the header, so the pointer passed to free is the start of the block.
    std::free(BlockOf(text));
    g_live_strings.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t SysStringLen(BSTR text) {
    // Rounds down: 5 bytes with a 2-byte OLECHAR give a length of 2.
    return text != nullptr ? ByteLengthOf(text) / static_cast<uint32_t>(sizeof(OLECHAR)) : 0;
}

uint32_t SysStringByteLen(BSTR text) { return text != nullptr ? ByteLengthOf(text) : 0; }

SAFEARRAY *SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND *bounds) {
    // Only VT_BSTR is supported; any other vt yields null.
    if (Fails(kCreate) || vt != VT_BSTR) return nullptr;
    return CreateArray(FADF_BSTR, sizeof(BSTR), dims, bounds);
}

SAFEARRAY *SafeArrayCreateRecord(uint32_t record_size, uint32_t dims, const SAFEARRAYBOUND *bounds) {
    if (Fails(kCreate) || record_size == 0 || record_size % sizeof(BSTR) != 0) return nullptr;
    return CreateArray(FADF_RECORD, record_size, dims, bounds);
}

HRESULT SafeArrayAllocDescriptor(uint32_t dims, SAFEARRAY **array) {
    // The limit of 0xFFFF exists because the count is stored in the 16-bit cDims.
    if (array == nullptr || dims == 0 || dims > 0xFFFF) return E_INVALIDARG;
    *array = nullptr;
    if (Fails(kAllocDescriptor)) return E_OUTOFMEMORY;
    // calloc leaves pvData, cLocks, fFeatures and the bounds zero until the caller fills them.
    auto *made = static_cast<SAFEARRAY *>(std::calloc(1, DescriptorSize(dims)));
    if (made == nullptr) return E_OUTOFMEMORY;
    made->cDims = static_cast<uint16_t>(dims);
    g_live_arrays.fetch_add(1, std::memory_order_relaxed);
    *array = made;
    return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY *array) {
    std::size_t count = 0;
    // A non-null pvData is rejected, so data is never allocated twice for one descriptor.
    // Inconsistent feature and element-size pairs are refused as well.
    if (array == nullptr || array->pvData != nullptr || StringsPerElement(array) < 0 || !ElementCount(array, &count)) {
        return E_INVALIDARG;
    }
    if (Fails(kAllocData)) return E_OUTOFMEMORY;
    // At least one byte, so that an array without elements has data too.
    void *data = std::calloc(count * array->cbElements + 1, 1);
    if (data == nullptr) return E_OUTOFMEMORY;
    array->pvData = data;
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY *array) {
    if (array == nullptr) return S_OK;
    // A locked array is left untouched, descriptor and data alike.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::size_t count = 0;
    // Owned strings are released before the data block that holds their pointers is freed.
    if (array->pvData != nullptr && ElementCount(array, &count)) ReleaseStrings(array, 0, count);
    std::free(array->pvData);
    FreeDescriptor(array);
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY *array, const SAFEARRAYBOUND *bound) {
    if (array == nullptr || bound == nullptr || array->cDims != 1 || array->pvData == nullptr ||
        StringsPerElement(array) < 0) {
        return E_INVALIDARG;
    }
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // Only dimension 0 is resized; the new lower bound also comes from `bound` when it is stored
    // at the end.
    const std::size_t old_count = array->rgsabound[0].cElements;
    const std::size_t new_count = bound->cElements;
    std::size_t new_bytes = 0;
    if (__builtin_mul_overflow(new_count, std::size_t{array->cbElements}, &new_bytes) || new_bytes > kMaxBlock) {
        return E_INVALIDARG;
    }
    if (Fails(kRedim)) return E_OUTOFMEMORY;
    // Growing zeroes the new elements and the spare byte, so new BSTR fields start null. From 2 to
    // 5 elements of 8 bytes, zeroing starts at byte 16 and covers 25 bytes.
    if (new_count > old_count) {
        void *grown = std::realloc(array->pvData, new_bytes + 1);
        if (grown == nullptr) return E_OUTOFMEMORY;
        array->pvData = grown;
        std::memset(static_cast<unsigned char *>(grown) + old_count * array->cbElements, 0,
                    (new_count - old_count) * array->cbElements + 1);
    } else {
        // Strings of the elements past new_count are freed while they are still reachable, before
        // the block shrinks.
        ReleaseStrings(array, new_count, old_count);
        // A smaller block in place when the allocator offers one; the old
        // block serves as well when it does not.
        if (void *shrunk = std::realloc(array->pvData, new_bytes + 1)) array->pvData = shrunk;
    }
    array->rgsabound[0] = *bound;
    return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY *array) { return array != nullptr ? array->cDims : 0; }

uint32_t SafeArrayGetElemsize(SAFEARRAY *array) { return array != nullptr ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY *array, uint32_t dim, int32_t *bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    // Dimensions are numbered from 1, so dim indexes rgsabound at dim - 1.
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    // An injected fault here reports E_INVALIDARG, not out of memory.
    if (Fails(kGetLBound)) return E_INVALIDARG;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY *array, uint32_t dim, int32_t *bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND &b = array->rgsabound[dim - 1];
    *bound = static_cast<int32_t>(static_cast<int64_t>(b.lLbound) + static_cast<int64_t>(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data) {
    if (array == nullptr || data == nullptr || array->pvData == nullptr) return E_INVALIDARG;
    if (Fails(kAccessData)) return E_INVALIDARG;
    if (array->cLocks >= kMaxLocks) return E_UNEXPECTED;
    // The lock is taken even when the data pointer returned is null, so every successful call
    // needs a matching SafeArrayUnaccessData.
    ++array->cLocks;
    std::size_t count = 0;
    *data = ElementCount(array, &count) && count > 0 ? array->pvData : nullptr;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY *array) {
    if (array == nullptr) return E_INVALIDARG;
    // An unlock without a matching access is refused and leaves cLocks at 0.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

int64_t Automation_Test_LiveStrings(void) { return g_live_strings.load(); }

int64_t Automation_Test_LiveArrays(void) { return g_live_arrays.load(); }

// Returns 0 when the name matches a faultable function and -1 otherwise. The comparison goes
// through string_view, so `function` is compared as a C string.
int32_t Automation_Test_InjectFault(const char *function, int32_t skip, int32_t count) {
    if (function == nullptr || skip < 0 || count < 0) return -1;
    for (int i = 0; i < kFaultableCount; ++i) {
        if (kFaultableNames[i] == function) {
            std::lock_guard<std::mutex> lock(g_fault_mutex);
            g_faults[i] = Fault{skip, count};
            // Never cleared again, so once set, every faultable call takes the mutex.
            g_faults_used.store(true);
            return 0;
        }
    }
    return -1;
}

void Automation_Test_ClearFaults(void) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    // Resets every schedule to pass, while g_faults_used stays set.
    for (Fault &fault : g_faults) fault = Fault{};
}

}  // extern "C"
