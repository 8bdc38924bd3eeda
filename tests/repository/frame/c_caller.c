/* c_caller.c - the frame's interface used from C, compiled with -pedantic:
 * the header is plain C, and a C caller can build, walk and release a
 * property list and read texts and versions.  Exit status 0 on success,
 * else the number of the failed check. */
#include <stdio.h>
#include <string.h>

#include "zelex.h"

int main(void) {
    PropertyStruct *list = ZELEx_AllocPropertyStruct(2);
    PropertyStruct extra;
    PropertyStruct *node;
    char version[16];
    int n = 0;

    if (list == NULL) return 1;
    strcpy(list->name, "name");
    strcpy(list->value, "router1");
    strcpy(list->next->name, "severity");
    strcpy(list->next->value, "3");
    memset(&extra, 0, sizeof extra);
    strcpy(extra.name, "status_no");
    strcpy(extra.value, "1");
    if (ZELEx_AddToPropertyStruct(list, &extra) != 1) return 2;
    for (node = list; node != NULL; node = node->next) ++n;
    if (n != 3 || ZELEx_CountPropertyStruct(list) != 3) return 3;
    if (strcmp(ZELEx_FindPropertyInPropertyStruct(list, "severity")->value, "3") != 0) return 4;
    list = ZELEx_FreePropertyStruct(list);
    if (list != NULL) return 5;

    if (strcmp(ZELEx_PrintError(ZELEX_RC_NO_MATCH), "No match") != 0) return 6;
    if (ZELEx_GetDLLVersion(version, (int32_t)sizeof version - 1) == 0 || strcmp(version, "1.4.10") != 0) return 7;
    return 0;
}
