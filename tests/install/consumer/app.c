/* A program outside the tree: built against an installed zelex, it opens
 * the repository named on its command line and lists what it finds. */
#include <stdio.h>
#include <zelex.h>

int main(int argc, char **argv) {
    ZELRV_Repository *repo = NULL;
    ZELRV_Kernel *kernel = NULL;
    int32_t count = 0;
    char version[16];
    int32_t rc;

    if (argc != 2) return 2;
    rc = ZELEx_StartUp(argv[1], "consumer", &repo, &kernel, NULL, NULL);
    if (rc != 0) {
        fprintf(stderr, "%s\n", ZELEx_PrintError(rc));
        return 1;
    }
    rc = ZELEx_GetClassList(repo, NULL, &count);
    ZELEx_GetDLLVersion(version, 15);
    printf("%d classes, zelex %s\n", count, version);
    return rc != 0 ? rc : ZELEx_ShutDown(repo, kernel);
}
