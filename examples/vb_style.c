/*
 * vb_style.c - using the repository as a Visual Basic program does, through
 * the VBZELEx_ functions: connect, create an object from a name/value
 * array, list the objects of its class into a string array, read the object
 * back as a name/value array, disconnect.
 *
 *     vb_style REPOSITORY
 *
 * REPOSITORY is a repository file (made with "zelex init"); the example
 * adds the class "Printer" to it when missing.  Prints what it reads and
 * exits 0, or prints the failing step and its code and exits 1.
 */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "vbzelex.h"

/* Prints the failing step with the code's text and returns 1. */
static int Fail(const char *step, int32_t rc) {
    BSTR text = VBZELEx_PrintError(rc);
    fprintf(stderr, "%s: error %d: %.*s\n", step, (int)rc, (int)SysStringByteLen(text),
            text != NULL ? (const char *)text : "");
    SysFreeString(text);
    return 1;
}

/* A name/value array of `count` pairs (lower bound 1, as a Visual Basic
 * "Dim a(1 To n) As PropertyPair" makes it). */
static SAFEARRAY *MakePairs(const wchar_t *const pairs[][2], uint32_t count) {
    SAFEARRAYBOUND bound = {count, 1};
    SAFEARRAY *array = SafeArrayCreateRecord(sizeof(PropertyPair), 1, &bound);
    PropertyPair *elements = NULL;
    if (array == NULL || FAILED(SafeArrayAccessData(array, (void **)&elements))) {
        SafeArrayDestroy(array);
        return NULL;
    }
    for (uint32_t i = 0; i < count; ++i) {
        elements[i].name = SysAllocString(pairs[i][0]);
        elements[i].value = SysAllocString(pairs[i][1]);
    }
    SafeArrayUnaccessData(array);
    return array;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: vb_style REPOSITORY\n");
        return 2;
    }
    /* The wide strings of name/value arrays are converted in this locale. */
    setlocale(LC_CTYPE, "");

    intptr_t kernel = 0;
    intptr_t repository = 0;
    int32_t rc = VBZELEx_RepositoryConnect(&kernel, &repository, argv[1], "", "");
    if (rc != 0) return Fail("connect", rc);
    int status = 0;

    /* The class, when this repository does not have it yet. */
    if (ZELEx_IfClassExists((ZELRV_Repository *)repository, "Printer") == 0) {
        char error[256] = "";
        rc = ZELRV_Schema_LoadText((ZELRV_Repository *)repository,
                                   "class Printer : ManagedObject\n    ilp location string(64)\n"
                                   "    ilp pages long\nend\n",
                                   error, sizeof error);
        if (rc != 0) status = Fail(error, rc);
    }

    /* Create an object from a name/value array. */
    const wchar_t *const properties[][2] = {{L"location", L"second floor"}, {L"pages", L"1200"}};
    SAFEARRAY *pairs = status == 0 ? MakePairs(properties, 2) : NULL;
    if (status == 0 && pairs == NULL) status = Fail("name/value array", 18);
    if (status == 0) {
        rc = VBZELEx_CreateObject(repository, "Printer", "laser-1", &pairs);
        if (rc != 0) status = Fail("create", rc);
    }
    SafeArrayDestroy(pairs);

    /* Every object of the class, into a string array. */
    SAFEARRAY *names = NULL;
    if (status == 0) {
        rc = VBZELEx_EnumObjects(repository, "Printer", NULL, &names, 1);
        if (rc != 0) status = Fail("enumerate", rc);
    }
    if (status == 0) {
        int32_t lower = 0, upper = 0;
        BSTR *elements = NULL;
        SafeArrayGetLBound(names, 1, &lower);
        SafeArrayGetUBound(names, 1, &upper);
        if (SUCCEEDED(SafeArrayAccessData(names, (void **)&elements))) {
            for (int32_t i = 0; i <= upper - lower; ++i) {
                printf("object %d: %.*s\n", (int)(lower + i), (int)SysStringByteLen(elements[i]),
                       elements[i] != NULL ? (const char *)elements[i] : "");
            }
            SafeArrayUnaccessData(names);
        }
    }
    SafeArrayDestroy(names);

    /* The object read back as a name/value array. */
    SAFEARRAY *structure = NULL;
    if (status == 0) {
        rc = VBZELEx_GetObjectStructure(repository, "Printer", "laser-1", &structure);
        if (rc != 0) status = Fail("read", rc);
    }
    if (status == 0) {
        int32_t lower = 0, upper = 0;
        PropertyPair *elements = NULL;
        SafeArrayGetLBound(structure, 1, &lower);
        SafeArrayGetUBound(structure, 1, &upper);
        if (SUCCEEDED(SafeArrayAccessData(structure, (void **)&elements))) {
            for (int32_t i = 0; i <= upper - lower; ++i) {
                printf("%ls = %ls\n", elements[i].name != NULL ? elements[i].name : L"",
                       elements[i].value != NULL ? elements[i].value : L"");
            }
            SafeArrayUnaccessData(structure);
        }
    }
    SafeArrayDestroy(structure);

    rc = VBZELEx_RepositoryDisconnect(kernel, repository);
    if (rc != 0 && status == 0) status = Fail("disconnect", rc);
    return status;
}
