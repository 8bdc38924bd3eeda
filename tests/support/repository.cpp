/*
 * Creates a repository through the store API and loads an optional schema text into it over a
 * short-lived kernel and connection.
 */
#include "support/repository.h"

#include "moxrvapi.h"

namespace zelex_test {

int32_t CreateRepository(const std::filesystem::path &path, std::string_view schema, std::string *error) {
    if (error) error->clear();
    int32_t rc = ZELRV_Repository_Create(path.c_str());
    if (rc != 0) {
        if (error) *error = "ZELRV_Repository_Create failed";
        return rc;
    }
    // With no schema, a successful create is the whole job.
    if (schema.empty()) return 0;

    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repository = nullptr;
    char message[512] = "";
    std::string text(schema);
    rc = ZELRV_Kernel_Start("zelex-test", &kernel, 0);
    if (rc == 0) rc = ZELRV_Repository_Connect(kernel, path.c_str(), &repository, nullptr, nullptr);
    // Each step runs only if every earlier one returned 0, so rc holds the first failing code.
    if (rc == 0) rc = ZELRV_Schema_LoadText(repository, text.c_str(), message, sizeof message);
    if (rc != 0 && error) *error = message[0] ? message : "cannot connect to the new repository";
    // Disconnect and stop run on every path after the create, including when connecting failed.
    ZELRV_Repository_Disconnect(&repository);
    ZELRV_Kernel_Stop(&kernel);
    return rc;
}

}  // namespace zelex_test
