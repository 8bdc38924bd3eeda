// faults.h - fault injection and call counting for tests.
//
// Off until a test calls one of the ZELRV_Test_ functions: until then each
// export pays one relaxed atomic load.  Once on, every export counts its
// calls and returns an injected code while one is pending for it.
#ifndef MOXRVAPI_FAULTS_H
#define MOXRVAPI_FAULTS_H

#include <atomic>
#include <cstdint>

namespace moxrv {

// Every export that can be counted; F marks the ones that can be made to
// fail (the Free functions are counted only: a failed free would leak).
#define MOXRV_FUNCTIONS(F, C)                                                                              \
    F(Repository_Create) F(Schema_LoadText) F(Schema_LoadFile) F(Kernel_Start) F(Kernel_Stop)                 \
    F(Repository_Connect) F(Repository_Disconnect) F(Dialog_Init) F(Dialog_Run) F(Repository_ConnectDialog)   \
    F(Repository_GetSQLError) F(ClassCriteria_Allocate) F(ClassCriteria_Clear) C(ClassCriteria_Free)          \
    F(ClassCriteria_Set) F(ClassNameList_Select) F(ClassNameList_GetNext) C(ClassNameList_Free)               \
    F(Class_Create) F(ClassPropertyList_Allocate) F(ClassPropertyList_Add) C(ClassPropertyList_Free)          \
    F(ClassPropertyList_Update) F(ClassPropertyDefList_Select) F(ClassPropertyDef_Get)                       \
    F(ClassPropertyDefList_GetNext) F(InstancePropertyList_Allocate) F(InstancePropertyList_Add)             \
    C(InstancePropertyList_Free) F(InstancePropertyList_Update) F(InstancePropertyDefList_Select)            \
    F(InstancePropertyDef_Get) F(InstancePropertyDefList_GetNext) F(PropertyList_Allocate)                   \
    F(PropertyList_Add) C(PropertyList_Free) F(Object_Create) F(Object_Delete) F(Object_Update)              \
    F(ObjectCriteria_Allocate) F(ObjectCriteria_Add) C(ObjectCriteria_Free) F(ObjectList_Select)             \
    C(ObjectList_Free) F(Object_GetNext) F(ObjectProperty_GetByIndex) F(ObjectProperty_GetByName)            \
    F(Object_GetPropertyByIndex) F(Data_ToString) F(Data_ToText) F(Data_ToBinary) F(Data_ToLong)             \
    F(Data_ToFlag) F(Data_ToDouble) F(Data_ToUuid) F(Data_ToChar) F(Data_Set) F(Severity_GetName)            \
    F(Status_Map)

#define MOXRV_ENUM_ENTRY(name) name,
enum class Fn : int { MOXRV_FUNCTIONS(MOXRV_ENUM_ENTRY, MOXRV_ENUM_ENTRY) kCount };
#undef MOXRV_ENUM_ENTRY

extern std::atomic<bool> g_test_mode;

// Counts the call and reports whether it must fail, and with which code.
bool FaultHit(Fn fn, int32_t *code);

inline bool Injected(Fn fn, int32_t *code) {
    return g_test_mode.load(std::memory_order_relaxed) && FaultHit(fn, code);
}

int32_t InjectFault(const char *function, int32_t count, int32_t code);
void ClearFaults();
int32_t CallCount(const char *function);

}  // namespace moxrv

#endif  // MOXRVAPI_FAULTS_H
