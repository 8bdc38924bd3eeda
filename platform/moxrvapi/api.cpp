// api.cpp - the exported ZELRV_ functions.
//
// Each export counts its call and applies a pending injected fault (only
// once a test has switched fault injection on), then runs the store's
// implementation.  Nothing thrown crosses this boundary: allocation failure
// becomes 18, anything else 3.
#include <new>

#include "faults.h"
#include "handles.h"
#include "moxrvapi.h"
#include "returncodes.h"
#include "store.h"

namespace {

template <class F>
int32_t Guard(F &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ZELRV_RC_NO_MEMORY;
    } catch (...) {
        return ZELRV_RC_UNKNOWN;
    }
}

}  // namespace

extern "C" {

ZELRV_API int32_t ZELRV_Repository_Create(const char *path) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Repository_Create, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Repository_Create(path); });
}

ZELRV_API int32_t ZELRV_Schema_LoadText(ZELRV_Repository *repository, const char *text, char *error, int32_t size) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Schema_LoadText, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Schema_LoadText(repository, text, error, size); });
}

ZELRV_API int32_t ZELRV_Schema_LoadFile(ZELRV_Repository *repository, const char *path, char *error, int32_t size) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Schema_LoadFile, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Schema_LoadFile(repository, path, error, size); });
}

ZELRV_API int32_t ZELRV_Kernel_Start(const char *client_name, ZELRV_Kernel **kernel, int32_t reserved) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Kernel_Start, &fault)) {
        if (kernel != nullptr) *kernel = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::Kernel_Start(client_name, kernel, reserved); });
}

ZELRV_API int32_t ZELRV_Kernel_Stop(ZELRV_Kernel **kernel) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Kernel_Stop, &fault)) {
        return fault;  // nothing released: the handle stays the caller's
    }
    return Guard([&] { return moxrv::Kernel_Stop(kernel); });
}

ZELRV_API int32_t ZELRV_Repository_Connect(ZELRV_Kernel *kernel, const char *name, ZELRV_Repository **repository, const char *login1, const char *login2) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Repository_Connect, &fault)) {
        if (repository != nullptr) *repository = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::Repository_Connect(kernel, name, repository, login1, login2); });
}

ZELRV_API int32_t ZELRV_Repository_Disconnect(ZELRV_Repository **repository) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Repository_Disconnect, &fault)) {
        return fault;  // nothing released: the handle stays the caller's
    }
    return Guard([&] { return moxrv::Repository_Disconnect(repository); });
}

ZELRV_API int32_t ZELRV_Dialog_Init(ZELRV_Kernel *kernel, int32_t mode) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Dialog_Init, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Dialog_Init(kernel, mode); });
}

ZELRV_API int32_t ZELRV_Dialog_Run(ZELRV_Kernel *kernel, ZELRV_ConnectionRecord *record) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Dialog_Run, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Dialog_Run(kernel, record); });
}

ZELRV_API int32_t ZELRV_Repository_ConnectDialog(ZELRV_Kernel *kernel, const ZELRV_ConnectionRecord *record, ZELRV_Repository **repository) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Repository_ConnectDialog, &fault)) {
        if (repository != nullptr) *repository = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::Repository_ConnectDialog(kernel, record, repository); });
}

ZELRV_API int32_t ZELRV_Repository_GetSQLError(ZELRV_Repository *repository, char *buffer, int32_t size, long *native) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Repository_GetSQLError, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Repository_GetSQLError(repository, buffer, size, native); });
}

ZELRV_API int32_t ZELRV_ClassCriteria_Allocate(ZELRV_ClassCriteria **criteria) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassCriteria_Allocate, &fault)) {
        if (criteria != nullptr) *criteria = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassCriteria_Allocate(criteria); });
}

ZELRV_API int32_t ZELRV_ClassCriteria_Clear(ZELRV_ClassCriteria *criteria) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassCriteria_Clear, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassCriteria_Clear(criteria); });
}

ZELRV_API int32_t ZELRV_ClassCriteria_Free(ZELRV_ClassCriteria **criteria) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassCriteria_Free, &fault)) {
        if (criteria != nullptr) *criteria = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassCriteria_Free(criteria); });
}

ZELRV_API int32_t ZELRV_ClassCriteria_Set(ZELRV_ClassCriteria *criteria, int32_t use_name, const char *class_name, int32_t use_super, const char *super_class_name, int32_t r1, const char *v1, int32_t r2, const char *v2, int32_t r3, const char *v3, int32_t r4, const char *v4) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassCriteria_Set, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassCriteria_Set(criteria, use_name, class_name, use_super, super_class_name, r1, v1, r2, v2, r3, v3, r4, v4); });
}

ZELRV_API int32_t ZELRV_ClassNameList_Select(ZELRV_Repository *repository, ZELRV_ClassCriteria *criteria, ZELRV_ClassNameList **list, int32_t reserved) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassNameList_Select, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassNameList_Select(repository, criteria, list, reserved); });
}

ZELRV_API int32_t ZELRV_ClassNameList_GetNext(ZELRV_ClassNameList *list, char *name) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassNameList_GetNext, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassNameList_GetNext(list, name); });
}

ZELRV_API int32_t ZELRV_ClassNameList_Free(ZELRV_ClassNameList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassNameList_Free, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassNameList_Free(list); });
}

ZELRV_API int32_t ZELRV_Class_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *clps, ZELRV_InstancePropertyList *ilps) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Class_Create, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Class_Create(repository, class_name, clps, ilps); });
}

ZELRV_API int32_t ZELRV_ClassPropertyList_Allocate(ZELRV_ClassPropertyList **list, int32_t capacity) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyList_Allocate, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyList_Allocate(list, capacity); });
}

ZELRV_API int32_t ZELRV_ClassPropertyList_Add(ZELRV_ClassPropertyList *list, const ClassPropertyRecord *record) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyList_Add, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyList_Add(list, record); });
}

ZELRV_API int32_t ZELRV_ClassPropertyList_Free(ZELRV_ClassPropertyList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyList_Free, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyList_Free(list); });
}

ZELRV_API int32_t ZELRV_ClassPropertyList_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyList_Update, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyList_Update(repository, class_name, list); });
}

ZELRV_API int32_t ZELRV_ClassPropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names, ZELRV_ClassPropertyList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyDefList_Select, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyDefList_Select(repository, class_name, names, list); });
}

ZELRV_API int32_t ZELRV_ClassPropertyDef_Get(ZELRV_ClassPropertyList *list, const char *name, ClassPropertyRecord *record, int32_t reserved) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyDef_Get, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyDef_Get(list, name, record, reserved); });
}

ZELRV_API int32_t ZELRV_ClassPropertyDefList_GetNext(ZELRV_ClassPropertyList *list, int32_t index, ClassPropertyRecord *record) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ClassPropertyDefList_GetNext, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ClassPropertyDefList_GetNext(list, index, record); });
}

ZELRV_API int32_t ZELRV_InstancePropertyList_Allocate(ZELRV_InstancePropertyList **list, int32_t capacity) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyList_Allocate, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyList_Allocate(list, capacity); });
}

ZELRV_API int32_t ZELRV_InstancePropertyList_Add(ZELRV_InstancePropertyList *list, const InstancePropertyRecord *record) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyList_Add, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyList_Add(list, record); });
}

ZELRV_API int32_t ZELRV_InstancePropertyList_Free(ZELRV_InstancePropertyList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyList_Free, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyList_Free(list); });
}

ZELRV_API int32_t ZELRV_InstancePropertyList_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_InstancePropertyList *list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyList_Update, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyList_Update(repository, class_name, list); });
}

ZELRV_API int32_t ZELRV_InstancePropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names, ZELRV_InstancePropertyList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyDefList_Select, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyDefList_Select(repository, class_name, names, list); });
}

ZELRV_API int32_t ZELRV_InstancePropertyDef_Get(ZELRV_InstancePropertyList *list, const char *name, InstancePropertyRecord *record, int32_t reserved) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyDef_Get, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyDef_Get(list, name, record, reserved); });
}

ZELRV_API int32_t ZELRV_InstancePropertyDefList_GetNext(ZELRV_InstancePropertyList *list, int32_t index, InstancePropertyRecord *record) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::InstancePropertyDefList_GetNext, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::InstancePropertyDefList_GetNext(list, index, record); });
}

ZELRV_API int32_t ZELRV_PropertyList_Allocate(ZELRV_PropertyList **list, int32_t capacity) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::PropertyList_Allocate, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::PropertyList_Allocate(list, capacity); });
}

ZELRV_API int32_t ZELRV_PropertyList_Add(ZELRV_PropertyList *list, const char *name, int32_t type, int32_t length, const void *value, int32_t no_value) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::PropertyList_Add, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::PropertyList_Add(list, name, type, length, value, no_value); });
}

ZELRV_API int32_t ZELRV_PropertyList_Free(ZELRV_PropertyList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::PropertyList_Free, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::PropertyList_Free(list); });
}

ZELRV_API int32_t ZELRV_Object_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_PropertyList *list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Object_Create, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Object_Create(repository, class_name, list); });
}

ZELRV_API int32_t ZELRV_Object_Delete(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, int32_t *count) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Object_Delete, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Object_Delete(repository, class_name, criteria, count); });
}

ZELRV_API int32_t ZELRV_Object_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, ZELRV_PropertyList *list, int32_t *count) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Object_Update, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Object_Update(repository, class_name, criteria, list, count); });
}

ZELRV_API int32_t ZELRV_ObjectCriteria_Allocate(ZELRV_ObjectCriteria **criteria, int32_t entries) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectCriteria_Allocate, &fault)) {
        if (criteria != nullptr) *criteria = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectCriteria_Allocate(criteria, entries); });
}

ZELRV_API int32_t ZELRV_ObjectCriteria_Add(ZELRV_ObjectCriteria *criteria, const char *name, int32_t type, int32_t length, const void *value, int32_t no_value, int32_t op) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectCriteria_Add, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::ObjectCriteria_Add(criteria, name, type, length, value, no_value, op); });
}

ZELRV_API int32_t ZELRV_ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectCriteria_Free, &fault)) {
        if (criteria != nullptr) *criteria = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectCriteria_Free(criteria); });
}

ZELRV_API int32_t ZELRV_ObjectList_Select(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, const char *property_names, int32_t rows, ZELRV_ObjectList **list, int32_t *object_count, int32_t reserved, int32_t *property_count) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectList_Select, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectList_Select(repository, class_name, criteria, property_names, rows, list, object_count, reserved, property_count); });
}

ZELRV_API int32_t ZELRV_ObjectList_Free(ZELRV_ObjectList **list) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectList_Free, &fault)) {
        if (list != nullptr) *list = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectList_Free(list); });
}

ZELRV_API int32_t ZELRV_Object_GetNext(ZELRV_ObjectList *list, ZELRV_Object **object, int32_t *position) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Object_GetNext, &fault)) {
        if (object != nullptr) *object = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::Object_GetNext(list, object, position); });
}

ZELRV_API int32_t ZELRV_ObjectProperty_GetByIndex(ZELRV_ObjectList *list, int32_t index, char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectProperty_GetByIndex, &fault)) {
        if (value != nullptr) *value = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectProperty_GetByIndex(list, index, name, type, length, value, has_value); });
}

ZELRV_API int32_t ZELRV_ObjectProperty_GetByName(ZELRV_Object *object, const char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::ObjectProperty_GetByName, &fault)) {
        if (value != nullptr) *value = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::ObjectProperty_GetByName(object, name, type, length, value, has_value); });
}

ZELRV_API int32_t ZELRV_Object_GetPropertyByIndex(ZELRV_Object *object, int32_t index, char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Object_GetPropertyByIndex, &fault)) {
        if (value != nullptr) *value = nullptr;
        return fault;
    }
    return Guard([&] { return moxrv::Object_GetPropertyByIndex(object, index, name, type, length, value, has_value); });
}

ZELRV_API int32_t ZELRV_Data_ToString(const ZELData *value, int32_t max, char *buffer) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToString, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToString(value, max, buffer); });
}

ZELRV_API int32_t ZELRV_Data_ToText(const ZELData *value, int32_t max, char *buffer) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToText, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToText(value, max, buffer); });
}

ZELRV_API int32_t ZELRV_Data_ToBinary(const ZELData *value, int32_t max, void *buffer) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToBinary, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToBinary(value, max, buffer); });
}

ZELRV_API int32_t ZELRV_Data_ToLong(const ZELData *value, int32_t *out) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToLong, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToLong(value, out); });
}

ZELRV_API int32_t ZELRV_Data_ToFlag(const ZELData *value, int32_t *out) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToFlag, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToFlag(value, out); });
}

ZELRV_API int32_t ZELRV_Data_ToDouble(const ZELData *value, double *out) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToDouble, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToDouble(value, out); });
}

ZELRV_API int32_t ZELRV_Data_ToUuid(const ZELData *value, unsigned char out[16]) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToUuid, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToUuid(value, out); });
}

ZELRV_API int32_t ZELRV_Data_ToChar(const ZELData *value, char *out) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_ToChar, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_ToChar(value, out); });
}

ZELRV_API int32_t ZELRV_Data_Set(ZELData *value, int32_t type, int32_t length, const void *raw) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Data_Set, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Data_Set(value, type, length, raw); });
}

ZELRV_API int32_t ZELRV_Severity_GetName(ZELRV_Repository *repository, int32_t number, char *name) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Severity_GetName, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Severity_GetName(repository, number, name); });
}

ZELRV_API int32_t ZELRV_Status_Map(ZELRV_Repository *repository, const char *name, int32_t *number, int32_t table) {
    int32_t fault = 0;
    if (moxrv::Injected(moxrv::Fn::Status_Map, &fault)) {
        return fault;
    }
    return Guard([&] { return moxrv::Status_Map(repository, name, number, table); });
}

ZELRV_API int32_t ZELRV_Test_InjectFault(const char *function, int32_t count, int32_t code) {
    return Guard([&] { return moxrv::InjectFault(function, count, code); });
}

ZELRV_API void ZELRV_Test_ClearFaults(void) { moxrv::ClearFaults(); }

ZELRV_API int32_t ZELRV_Test_CallCount(const char *function) {
    return Guard([&] { return moxrv::CallCount(function); });
}

ZELRV_API int32_t ZELRV_Test_OpenHandles(void) { return moxrv::g_open_handles.load(std::memory_order_relaxed); }

ZELRV_API const char *ZELRV_ReturnCode_Text(int32_t code) { return moxrv::ReturnCodeText(code); }

}  // extern "C"
