// store.h - the store's implementation of every client function.
//
// api.cpp exports each of these as ZELRV_<name> (counting calls, injecting
// faults and catching everything); the definitions live in the file named
// after what they work on (session.cpp, classes.cpp, properties.cpp,
// objects.cpp, criteria.cpp, data.cpp, schema.cpp, status.cpp).
#ifndef MOXRVAPI_STORE_H
#define MOXRVAPI_STORE_H

#include <cstdint>

#include "moxrvapi.h"

namespace moxrv {

int32_t Repository_Create(const char *path);
int32_t Schema_LoadText(ZELRV_Repository *repository, const char *text, char *error, int32_t size);
int32_t Schema_LoadFile(ZELRV_Repository *repository, const char *path, char *error, int32_t size);
int32_t Kernel_Start(const char *client_name, ZELRV_Kernel **kernel, int32_t reserved);
int32_t Kernel_Stop(ZELRV_Kernel **kernel);
int32_t Repository_Connect(ZELRV_Kernel *kernel, const char *name, ZELRV_Repository **repository, const char *login1, const char *login2);
int32_t Repository_Disconnect(ZELRV_Repository **repository);
int32_t Dialog_Init(ZELRV_Kernel *kernel, int32_t mode);
int32_t Dialog_Run(ZELRV_Kernel *kernel, ZELRV_ConnectionRecord *record);
int32_t Repository_ConnectDialog(ZELRV_Kernel *kernel, const ZELRV_ConnectionRecord *record, ZELRV_Repository **repository);
int32_t Repository_GetSQLError(ZELRV_Repository *repository, char *buffer, int32_t size, long *native);
int32_t ClassCriteria_Allocate(ZELRV_ClassCriteria **criteria);
int32_t ClassCriteria_Clear(ZELRV_ClassCriteria *criteria);
int32_t ClassCriteria_Free(ZELRV_ClassCriteria **criteria);
int32_t ClassCriteria_Set(ZELRV_ClassCriteria *criteria, int32_t use_name, const char *class_name, int32_t use_super, const char *super_class_name, int32_t r1, const char *v1, int32_t r2, const char *v2, int32_t r3, const char *v3, int32_t r4, const char *v4);
int32_t ClassNameList_Select(ZELRV_Repository *repository, ZELRV_ClassCriteria *criteria, ZELRV_ClassNameList **list, int32_t reserved);
int32_t ClassNameList_GetNext(ZELRV_ClassNameList *list, char *name);
int32_t ClassNameList_Free(ZELRV_ClassNameList **list);
int32_t Class_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *clps, ZELRV_InstancePropertyList *ilps);
int32_t ClassPropertyList_Allocate(ZELRV_ClassPropertyList **list, int32_t capacity);
int32_t ClassPropertyList_Add(ZELRV_ClassPropertyList *list, const ClassPropertyRecord *record);
int32_t ClassPropertyList_Free(ZELRV_ClassPropertyList **list);
int32_t ClassPropertyList_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *list);
int32_t ClassPropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names, ZELRV_ClassPropertyList **list);
int32_t ClassPropertyDef_Get(ZELRV_ClassPropertyList *list, const char *name, ClassPropertyRecord *record, int32_t reserved);
int32_t ClassPropertyDefList_GetNext(ZELRV_ClassPropertyList *list, int32_t index, ClassPropertyRecord *record);
int32_t InstancePropertyList_Allocate(ZELRV_InstancePropertyList **list, int32_t capacity);
int32_t InstancePropertyList_Add(ZELRV_InstancePropertyList *list, const InstancePropertyRecord *record);
int32_t InstancePropertyList_Free(ZELRV_InstancePropertyList **list);
int32_t InstancePropertyList_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_InstancePropertyList *list);
int32_t InstancePropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names, ZELRV_InstancePropertyList **list);
int32_t InstancePropertyDef_Get(ZELRV_InstancePropertyList *list, const char *name, InstancePropertyRecord *record, int32_t reserved);
int32_t InstancePropertyDefList_GetNext(ZELRV_InstancePropertyList *list, int32_t index, InstancePropertyRecord *record);
int32_t PropertyList_Allocate(ZELRV_PropertyList **list, int32_t capacity);
int32_t PropertyList_Add(ZELRV_PropertyList *list, const char *name, int32_t type, int32_t length, const void *value, int32_t no_value);
int32_t PropertyList_Free(ZELRV_PropertyList **list);
int32_t Object_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_PropertyList *list);
int32_t Object_Delete(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, int32_t *count);
int32_t Object_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, ZELRV_PropertyList *list, int32_t *count);
int32_t ObjectCriteria_Allocate(ZELRV_ObjectCriteria **criteria, int32_t entries);
int32_t ObjectCriteria_Add(ZELRV_ObjectCriteria *criteria, const char *name, int32_t type, int32_t length, const void *value, int32_t no_value, int32_t op);
int32_t ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria);
int32_t ObjectList_Select(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, const char *property_names, int32_t rows, ZELRV_ObjectList **list, int32_t *object_count, int32_t reserved, int32_t *property_count);
int32_t ObjectList_Free(ZELRV_ObjectList **list);
int32_t Object_GetNext(ZELRV_ObjectList *list, ZELRV_Object **object, int32_t *position);
int32_t ObjectProperty_GetByIndex(ZELRV_ObjectList *list, int32_t index, char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value);
int32_t ObjectProperty_GetByName(ZELRV_Object *object, const char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value);
int32_t Object_GetPropertyByIndex(ZELRV_Object *object, int32_t index, char *name, int32_t *type, int32_t *length, const ZELData **value, unsigned char *has_value);
int32_t Data_ToString(const ZELData *value, int32_t max, char *buffer);
int32_t Data_ToText(const ZELData *value, int32_t max, char *buffer);
int32_t Data_ToBinary(const ZELData *value, int32_t max, void *buffer);
int32_t Data_ToLong(const ZELData *value, int32_t *out);
int32_t Data_ToFlag(const ZELData *value, int32_t *out);
int32_t Data_ToDouble(const ZELData *value, double *out);
int32_t Data_ToUuid(const ZELData *value, unsigned char out[16]);
int32_t Data_ToChar(const ZELData *value, char *out);
int32_t Data_Set(ZELData *value, int32_t type, int32_t length, const void *raw);
int32_t Severity_GetName(ZELRV_Repository *repository, int32_t number, char *name);
int32_t Status_Map(ZELRV_Repository *repository, const char *name, int32_t *number, int32_t table);

}  // namespace moxrv

#endif  // MOXRVAPI_STORE_H
