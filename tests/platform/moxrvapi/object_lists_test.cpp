// Object lists: delivery order, values that outlive later GetNext calls,
// and several lists alive at once.
#include <map>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

class ObjectListsTest : public RepositoryTest {
protected:
    // The text of property `prop` of every object of a select, in delivery
    // order.
    std::vector<std::string> Texts(const char *cls, ZELRV_ObjectCriteria *crit, const char *selected,
                                   const char *prop) {
        std::vector<std::string> out;
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repo_, cls, crit, selected, 0, &list, &count, 0, nullptr));
        ZELRV_Object *obj = nullptr;
        while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            const ZELData *v = nullptr;
            int32_t length = 0;
            EXPECT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, prop, nullptr, &length, &v, nullptr));
            out.emplace_back(reinterpret_cast<const char *>(v->data), static_cast<size_t>(length));
        }
        EXPECT_EQ(static_cast<size_t>(count), out.size());
        ZELRV_ObjectList_Free(&list);
        return out;
    }
};

// Every select delivers creation order, whichever index (or none) answers
// it and whichever properties it reads: a select of "name" alone could
// otherwise be answered from the name index, in name order.
TEST_F(ObjectListsTest, EverySelectDeliversCreationOrder) {
    const std::vector<std::string> created = {"m", "dup", "c", "x", "a", "dup", "b"};
    for (size_t i = 0; i < created.size(); ++i)
        ASSERT_EQ(0, CreateNamed("Switch", created[i], static_cast<unsigned char>(i + 1),
                                 i % 2 ? "10.0.0.2" : "10.0.0.1"));
    // A deleted object's place is not reused: a later object comes last.
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 1, "b", 0, 1);
    ASSERT_EQ(0, ZELRV_Object_Delete(repo_, "Switch", crit, nullptr));
    ZELRV_ObjectCriteria_Free(&crit);
    ASSERT_EQ(0, CreateNamed("Switch", "b", 9, "10.0.0.1"));
    const std::vector<std::string> all = {"m", "dup", "c", "x", "a", "dup", "b"};

    for (const char *selected : {static_cast<const char *>(nullptr), "name", "name, uuid", "ip_address,name"}) {
        SCOPED_TRACE(selected != nullptr ? selected : "(all)");
        EXPECT_EQ(all, Texts("Switch", nullptr, selected, "name"));

        ZELRV_ObjectCriteria_Allocate(&crit, 1);  // answered by the name index
        ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 3, "dup", 0, 1);
        EXPECT_EQ((std::vector<std::string>{"dup", "dup"}), Texts("Switch", crit, selected, "name"));
        ZELRV_ObjectCriteria_Free(&crit);
        ZELRV_ObjectCriteria_Allocate(&crit, 1);  // answered by a scan
        ZELRV_ObjectCriteria_Add(crit, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.1", 0, 1);
        EXPECT_EQ((std::vector<std::string>{"m", "c", "a", "b"}), Texts("Switch", crit, selected, "name"));
        ZELRV_ObjectCriteria_Free(&crit);
    }
    // The uuids of the two objects named "dup" show which came first.
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 3, "dup", 0, 1);
    std::vector<std::string> uuids = Texts("Switch", crit, "name,uuid", "uuid");
    ZELRV_ObjectCriteria_Free(&crit);
    ASSERT_EQ(2u, uuids.size());
    EXPECT_EQ(2, uuids[0][0]);
    EXPECT_EQ(6, uuids[1][0]);
}

// Enough objects that the values of a list take more than a few pages: the
// value handed out for an earlier object still holds it (and nothing else)
// after every later GetNext, and asking again gives the same value.
TEST_F(ObjectListsTest, EarlierValuesStayValidAfterLaterGetNext) {
    constexpr int kObjects = 1200;
    for (int i = 0; i < kObjects; ++i) ASSERT_EQ(0, CreateNamed("Switch", "object-" + std::to_string(i), 1));
    for (const char *selected : {"name", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(selected != nullptr ? selected : "(all)");
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", nullptr, selected, 0, &list, &count, 0, nullptr));
        ASSERT_EQ(kObjects, count);
        std::vector<ZELRV_Object *> objects;
        std::vector<const ZELData *> names, labels;
        ZELRV_Object *obj = nullptr;
        while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            objects.push_back(obj);
            const ZELData *v = nullptr;
            ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr));
            names.push_back(v);
            if (selected == nullptr) {  // "label" has no value: an empty text
                unsigned char has = 1;
                ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "label", nullptr, nullptr, &v, &has));
                EXPECT_EQ(0, has);
                labels.push_back(v);
            }
        }
        ASSERT_EQ(static_cast<size_t>(kObjects), names.size());
        for (int i = 0; i < kObjects; ++i) {
            const std::string expected = "object-" + std::to_string(i);
            const ZELData *v = names[static_cast<size_t>(i)];
            ASSERT_EQ(ZELRV_TYPE_STRING, v->type);
            ASSERT_EQ(static_cast<int32_t>(expected.size()), v->length);
            ASSERT_EQ(expected, std::string(reinterpret_cast<const char *>(v->data), expected.size()));
            // The bytes after the value are zero (the text is terminated).
            for (size_t b = expected.size(); b < sizeof v->data; ++b) ASSERT_EQ(0, v->data[b]) << i << " " << b;
            const ZELData *again = nullptr;
            ZELRV_ObjectProperty_GetByName(objects[static_cast<size_t>(i)], "name", nullptr, nullptr, &again, nullptr);
            ASSERT_EQ(v, again);
            if (!labels.empty()) {
                ASSERT_EQ(0, labels[static_cast<size_t>(i)]->length);
                ASSERT_EQ(0, labels[static_cast<size_t>(i)]->data[0]);
                ASSERT_NE(v, labels[static_cast<size_t>(i)]);
            }
        }
        ZELRV_ObjectList_Free(&list);
    }
}

// A list's value places may be memory an earlier list used: a delivered
// value still holds only its own bytes, zeros after them (texts stay
// terminated).  Long names are read and freed, then short ones are read in
// lists of the same size, which take the same memory back.
TEST_F(ObjectListsTest, ValuesInReusedMemoryHoldOnlyTheirOwnBytes) {
    constexpr int kObjects = 20;
    for (int i = 0; i < kObjects; ++i) {
        ASSERT_EQ(0, CreateNamed("Switch", std::string(250, static_cast<char>('a' + i)), 1));
        ASSERT_EQ(0, CreateNamed("Router", "r" + std::to_string(i), 2));
    }
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(static_cast<size_t>(kObjects), Texts("Switch", nullptr, "name", "name").size());
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", nullptr, "name", 0, &list, &count, 0, nullptr));
        ZELRV_Object *obj = nullptr;
        for (int i = 0; ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA; ++i) {
            const ZELData *v = nullptr;
            ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr));
            const std::string expected = "r" + std::to_string(i);
            ASSERT_EQ(expected, reinterpret_cast<const char *>(v->data));
            for (size_t b = expected.size(); b < sizeof v->data; ++b) ASSERT_EQ(0, v->data[b]) << i << " " << b;
        }
        ZELRV_ObjectList_Free(&list);
    }
}

// Two lists of different selects alive at once, walked in turns: each
// keeps its own objects and values, and freeing one leaves the other whole.
TEST_F(ObjectListsTest, TwoListsAliveAtOnceKeepTheirOwnValues) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(0, CreateNamed("Switch", "s" + std::to_string(i), 1));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, CreateNamed("Router", "r" + std::to_string(i), 2));
    ZELRV_ObjectList *switches = nullptr, *routers = nullptr;
    int32_t ns = 0, nr = 0;
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", nullptr, "name", 0, &switches, &ns, 0, nullptr));
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", nullptr, nullptr, 0, &routers, &nr, 0, nullptr));
    ASSERT_EQ(5, ns);
    ASSERT_EQ(3, nr);
    std::map<std::string, const ZELData *> seen;
    for (int i = 0; i < 5; ++i) {
        ZELRV_Object *obj = nullptr;
        const ZELData *v = nullptr;
        ZELRV_Object_GetNext(switches, &obj, nullptr);
        ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr);
        seen["s" + std::to_string(i)] = v;
        if (i < 3) {
            ZELRV_Object_GetNext(routers, &obj, nullptr);
            ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr);
            seen["r" + std::to_string(i)] = v;
            // The current object of each list is its own.
            char name[ZELRV_NAME_BUFFER_SIZE];
            const ZELData *routing = nullptr;
            ASSERT_EQ(0, ZELRV_ObjectProperty_GetByIndex(routers, 1, name, nullptr, nullptr, &v, nullptr));
            EXPECT_STREQ("name", name);
            EXPECT_EQ(seen["r" + std::to_string(i)], v);
            ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "routing", nullptr, nullptr, &routing, nullptr));
            EXPECT_STREQ("ospf", reinterpret_cast<const char *>(routing->data));
        }
    }
    ZELRV_ObjectList_Free(&routers);
    for (const auto &[name, v] : seen) {
        if (name[0] == 'r') continue;  // freed with its list
        EXPECT_EQ(name, std::string(reinterpret_cast<const char *>(v->data), static_cast<size_t>(v->length)));
    }
    ZELRV_ObjectList_Free(&switches);
}

}  // namespace
}  // namespace moxrv_test

namespace moxrv_test {
namespace {

class CreateDefaultsTest : public RepositoryTest {
protected:
    // Sets the default of "port_count" of Switch through `repo`.
    void SetPortDefault(ZELRV_Repository *repo, int32_t n) {
        ZELRV_InstancePropertyList *defs = nullptr;
        ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo, "Switch", "port_count", &defs));
        InstancePropertyRecord r{};
        ZELRV_InstancePropertyDef_Get(defs, "port_count", &r, 0);
        ZELRV_InstancePropertyList_Free(&defs);
        ZELRV_Data_Set(&r.value, ZELRV_TYPE_LONG, 4, &n);
        ZELRV_InstancePropertyList *values = nullptr;
        ZELRV_InstancePropertyList_Allocate(&values, 1);
        ZELRV_InstancePropertyList_Add(values, &r);
        ASSERT_EQ(0, ZELRV_InstancePropertyList_Update(repo, "Switch", values));
        ZELRV_InstancePropertyList_Free(&values);
    }
    int32_t Ports(const std::string &name) {
        ZELRV_ObjectCriteria *crit = nullptr;
        ZELRV_ObjectCriteria_Allocate(&crit, 1);
        ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0,
                                 1);
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0, ports = -1;
        ZELRV_ObjectList_Select(repo_, "Switch", crit, "port_count", 0, &list, &count, 0, nullptr);
        ZELRV_Object *obj = nullptr;
        const ZELData *v = nullptr;
        if (count == 1 && ZELRV_Object_GetNext(list, &obj, nullptr) == 0 &&
            ZELRV_ObjectProperty_GetByName(obj, "port_count", nullptr, nullptr, &v, nullptr) == 0)
            std::memcpy(&ports, v->data, sizeof ports);
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&crit);
        return ports;
    }
};

// A connection that has created objects before still takes a default
// changed since, by itself or by another connection.
TEST_F(CreateDefaultsTest, LaterCreatesTakeDefaultsChangedSinceTheLastCreate) {
    ZELRV_Repository *other = nullptr;
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &other, nullptr, nullptr));
    std::swap(repo_, other);
    ASSERT_EQ(0, CreateNamed("Switch", "o1", 1));
    ASSERT_EQ(0, CreateNamed("Switch", "o2", 2));
    std::swap(repo_, other);
    SetPortDefault(repo_, 8);  // by another connection
    std::swap(repo_, other);
    ASSERT_EQ(0, CreateNamed("Switch", "o3", 3));
    SetPortDefault(repo_, 9);  // by the creating connection itself
    ASSERT_EQ(0, CreateNamed("Switch", "o4", 4));
    std::swap(repo_, other);
    ZELRV_Repository_Disconnect(&other);
    EXPECT_EQ(24, Ports("o1"));
    EXPECT_EQ(24, Ports("o2"));
    EXPECT_EQ(8, Ports("o3"));
    EXPECT_EQ(9, Ports("o4"));
}

}  // namespace
}  // namespace moxrv_test

namespace moxrv_test {
namespace {

class CopyTextTest : public RepositoryTest {};

// CopyText gives what Data_ToText gives for the delivered value, and the
// same codes for what cannot be copied.
TEST_F(CopyTextTest, CopiesWhatDataToTextWouldAndRefusesTheRest) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", nullptr, "name,label,routing,port_count", 0, &list, &count, 0,
                                         nullptr));
    ZELRV_Object *obj = nullptr;
    ZELRV_Object_GetNext(list, &obj, nullptr);
    struct Case {
        const char *name;
        int32_t max;
        const char *text;
    };
    for (const Case &c : {Case{"name", 255, "r1"}, Case{"label", 255, ""}, Case{"routing", 2, "os"},
                          Case{"routing", 0, ""}, Case{"routing", 4, "ospf"}}) {
        SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.max));
        char copied[300], converted[300];
        std::memset(copied, 'x', sizeof copied);
        ASSERT_EQ(0, ZELRV_ObjectProperty_CopyText(obj, c.name, c.max, copied));
        EXPECT_STREQ(c.text, copied);
        const ZELData *v = nullptr;
        ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, c.name, nullptr, nullptr, &v, nullptr));
        ASSERT_EQ(0, ZELRV_Data_ToText(v, c.max, converted));
        EXPECT_STREQ(converted, copied);
        EXPECT_EQ('x', copied[std::strlen(c.text) + 1]) << "wrote past the terminator";
    }
    char buffer[300];
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_ObjectProperty_CopyText(obj, "port_count", 255, buffer));
    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY, ZELRV_ObjectProperty_CopyText(obj, "uuid", 255, buffer));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_ObjectProperty_CopyText(obj, "name", 255, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_ObjectProperty_CopyText(obj, nullptr, 255, buffer));
    EXPECT_EQ(ZELRV_RC_BUFFER_TOO_SMALL, ZELRV_ObjectProperty_CopyText(obj, "name", -1, buffer));
    EXPECT_EQ(ZELRV_RC_INVALID_OBJECT, ZELRV_ObjectProperty_CopyText(nullptr, "name", 255, buffer));
    ZELRV_ObjectList_Free(&list);
}

}  // namespace
}  // namespace moxrv_test
