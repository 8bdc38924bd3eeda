/*
 * automation.h - automation strings and arrays.
 *
 * This is the whole published interface of libautomation: the string and
 * array types in which Visual Basic-style programs exchange values with
 * libzelex's VBZELEx_ functions (include/vbzelex.h), so that C and C++
 * programs on Linux can build those values and read the results.
 *
 * BSTR
 *   A length-prefixed string of wide characters (wchar_t).  A BSTR points
 *   at its first character; the 32-bit byte length of its contents is kept
 *   just before it, and every BSTR is followed by a zero wchar_t, so it can
 *   also be read as a terminated wide string (contents may hold zeros of
 *   their own; the length is what counts).  A BSTR may also carry bytes
 *   rather than wide characters (SysAllocStringByteLen): then its byte
 *   length need not be a multiple of sizeof(wchar_t).  A NULL BSTR is a
 *   valid empty string everywhere.  Every BSTR made here is released with
 *   SysFreeString.
 *
 * SAFEARRAY
 *   An array descriptor with its bounds and its data.  The arrays made and
 *   read by libzelex have one dimension and hold either BSTRs (made by
 *   SafeArrayCreate(VT_BSTR, ...): FADF_BSTR) or records whose fields are
 *   all BSTRs (SafeArrayCreateRecord: FADF_RECORD), such as PropertyPair.
 *   The array owns the strings in its elements: resizing it down or
 *   destroying it releases the strings of the elements it drops.  An
 *   element that holds NULL is an empty string.  Dimension n (1-based) of
 *   the functions below is rgsabound[n - 1].  Data is reached between
 *   SafeArrayAccessData and SafeArrayUnaccessData; an array whose data is
 *   being accessed ("locked") can be neither resized nor destroyed.
 *
 * Functions that can fail return an HRESULT: S_OK (0) or a negative code
 * (E_INVALIDARG, E_OUTOFMEMORY, DISP_E_BADINDEX, DISP_E_ARRAYISLOCKED,
 * E_UNEXPECTED).  Nothing is thread-safe for one array or string; separate
 * objects may be used from separate threads.
 */
#ifndef AUTOMATION_H
#define AUTOMATION_H

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(AUTOMATION_BUILD)
#define AUTOMATION_API __attribute__((visibility("default")))
#else
#define AUTOMATION_API
#endif

typedef wchar_t OLECHAR;
typedef OLECHAR *BSTR;
typedef int32_t HRESULT;
typedef uint16_t VARTYPE;

#define S_OK                 ((HRESULT)0)
#define E_UNEXPECTED         ((HRESULT)0x8000FFFF)
#define E_INVALIDARG         ((HRESULT)0x80070057)
#define E_OUTOFMEMORY        ((HRESULT)0x8007000E)
#define DISP_E_BADINDEX      ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define SUCCEEDED(hr)        ((HRESULT)(hr) >= 0)
#define FAILED(hr)           ((HRESULT)(hr) < 0)

/* Element types. */
#define VT_BSTR   ((VARTYPE)8)
#define VT_RECORD ((VARTYPE)36)

/* ---- Strings ------------------------------------------------------------ */

/* Returns a new BSTR holding the terminated wide string `text` (its length
 * without the terminator), or NULL when `text` is NULL or memory is short. */
AUTOMATION_API BSTR SysAllocString(const OLECHAR *text);

/* Returns a new BSTR of `length` wide characters copied from `text`, or,
 * when `text` is NULL, set to zeros.  NULL when memory is short or the
 * byte length would not fit in 32 bits. */
AUTOMATION_API BSTR SysAllocStringLen(const OLECHAR *text, uint32_t length);

/* Returns a new BSTR of `length` bytes copied from `bytes` (set to zeros
 * when `bytes` is NULL), followed by zero bytes up to and including a whole
 * zero wchar_t.  NULL when memory is short. */
AUTOMATION_API BSTR SysAllocStringByteLen(const char *bytes, uint32_t length);

/* Releases `text` (NULL: nothing). */
AUTOMATION_API void SysFreeString(BSTR text);

/* The number of whole wide characters of `text` (byte length divided by
 * sizeof(wchar_t)); 0 for NULL. */
AUTOMATION_API uint32_t SysStringLen(BSTR text);

/* The byte length of `text`; 0 for NULL. */
AUTOMATION_API uint32_t SysStringByteLen(BSTR text);

/* ---- Arrays ------------------------------------------------------------------- */

typedef struct SAFEARRAYBOUND {
    uint32_t cElements; /* number of elements            */
    int32_t lLbound;    /* index of the first element    */
} SAFEARRAYBOUND;

typedef struct SAFEARRAY {
    uint16_t cDims;              /* number of dimensions                          */
    uint16_t fFeatures;          /* FADF_* flags                                  */
    uint32_t cbElements;         /* size of one element in bytes                  */
    uint32_t cLocks;             /* accesses in progress                          */
    void *pvData;                /* the elements (NULL before SafeArrayAllocData) */
    SAFEARRAYBOUND rgsabound[1]; /* cDims bounds                           */
} SAFEARRAY;

/* Features. */
#define FADF_RECORD ((uint16_t)0x0020) /* records of BSTR fields, owned by the array */
#define FADF_BSTR   ((uint16_t)0x0100) /* BSTR elements, owned by the array           */

/* Returns a new array of element type `vt` (only VT_BSTR) with `dims`
 * dimensions (1 or more) described by bounds[0 .. dims-1], its data
 * allocated and every element NULL; NULL for another type, no dimensions,
 * a size beyond memory, or when memory is short.  Release it with
 * SafeArrayDestroy. */
AUTOMATION_API SAFEARRAY *SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND *bounds);

/* As SafeArrayCreate for an array of records of `record_size` bytes, each
 * made only of BSTR fields (record_size a non-zero multiple of
 * sizeof(BSTR)), every field NULL. */
AUTOMATION_API SAFEARRAY *SafeArrayCreateRecord(uint32_t record_size, uint32_t dims, const SAFEARRAYBOUND *bounds);

/* Makes a descriptor for `dims` dimensions (1 or more) with zero bounds,
 * no features, element size 0 and no data, into *array.  The caller sets
 * cbElements, fFeatures and the bounds, then calls SafeArrayAllocData.
 * Returns S_OK, E_INVALIDARG (no dimensions, NULL `array`) or
 * E_OUTOFMEMORY (*array is then NULL). */
AUTOMATION_API HRESULT SafeArrayAllocDescriptor(uint32_t dims, SAFEARRAY **array);

/* Allocates zeroed data for the elements the descriptor's bounds describe.
 * Returns S_OK, E_INVALIDARG (NULL, data already allocated, a size beyond
 * memory, or a BSTR/record feature whose element size is not that of its
 * strings) or E_OUTOFMEMORY. */
AUTOMATION_API HRESULT SafeArrayAllocData(SAFEARRAY *array);

/* Releases the data (and the strings the elements own) and the descriptor.
 * NULL: S_OK.  DISP_E_ARRAYISLOCKED while the data is accessed (nothing is
 * released). */
AUTOMATION_API HRESULT SafeArrayDestroy(SAFEARRAY *array);

/* Changes the first dimension of a one-dimensional array to `bound`:
 * elements kept keep their contents, dropped elements release their
 * strings, new elements are NULL.  Returns S_OK, E_INVALIDARG (NULL, more
 * than one dimension, a size beyond memory), DISP_E_ARRAYISLOCKED, or
 * E_OUTOFMEMORY (the array is then unchanged). */
AUTOMATION_API HRESULT SafeArrayRedim(SAFEARRAY *array, const SAFEARRAYBOUND *bound);

/* The number of dimensions (0 for NULL). */
AUTOMATION_API uint32_t SafeArrayGetDim(SAFEARRAY *array);

/* The element size in bytes (0 for NULL). */
AUTOMATION_API uint32_t SafeArrayGetElemsize(SAFEARRAY *array);

/* The lower / upper bound (lower + elements - 1) of dimension `dim`.
 * Returns S_OK, DISP_E_BADINDEX for a dimension the array lacks, or
 * E_INVALIDARG for a NULL argument (*bound is then untouched). */
AUTOMATION_API HRESULT SafeArrayGetLBound(SAFEARRAY *array, uint32_t dim, int32_t *bound);
AUTOMATION_API HRESULT SafeArrayGetUBound(SAFEARRAY *array, uint32_t dim, int32_t *bound);

/* Locks the array and stores a pointer to its elements in *data (NULL for
 * an array without elements).  Returns S_OK, E_INVALIDARG (NULL argument,
 * data never allocated) or E_UNEXPECTED (too many locks). */
AUTOMATION_API HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data);

/* Ends one SafeArrayAccessData.  Returns S_OK or E_UNEXPECTED when the
 * array is not locked (E_INVALIDARG for NULL). */
AUTOMATION_API HRESULT SafeArrayUnaccessData(SAFEARRAY *array);

/* ---- Test support --------------------------------------------------------------- */

/* The number of BSTRs / array descriptors currently allocated in this
 * process (leak checks). */
AUTOMATION_API int64_t Automation_Test_LiveStrings(void);
AUTOMATION_API int64_t Automation_Test_LiveArrays(void);

/* Makes the calls of `function` (one of "SysAllocStringLen",
 * "SysAllocStringByteLen", "SafeArrayCreate", "SafeArrayAllocDescriptor",
 * "SafeArrayAllocData", "SafeArrayRedim", "SafeArrayGetLBound",
 * "SafeArrayAccessData"), after `skip` further calls that succeed, fail
 * `count` times as if memory were short (allocations, redim) or the
 * argument were bad (bounds, access).  Affects every thread.  Returns 0, or
 * -1 for an unknown name or a negative number. */
AUTOMATION_API int32_t Automation_Test_InjectFault(const char *function, int32_t skip, int32_t count);

/* Removes every pending injected fault. */
AUTOMATION_API void Automation_Test_ClearFaults(void);

#ifdef __cplusplus
}
#endif

#endif /* AUTOMATION_H */
