// The item file reader: a table of index layouts, blobs, and damaged or hostile files.
#include "package/item_file.h"
#include "support/support.h"

#include "PackageBytes.h"

#include <stdexcept>

namespace {

using namespace packagebytes;
using testsupport::WriteFile;

// Every Open rewrites the one sandbox file "items" and reopens the shared item_file member. The
// damaged-index loop closes it between cases.
class ItemFileTest : public testsupport::SandboxedTest {
protected:
    item_file& Open(const std::string& bytes)
    {
        WriteFile(InSandbox("items"), bytes);
        // Open is expected to succeed even for damaged bytes. Such files open but hold no items,
        // as DamagedIndexesLeaveNoItems checks.
        EXPECT_TRUE(file_.Open(wxString(InSandbox("items"))));
        return file_;
    }
    // An index with count items made of itemBytes, with no heap.
    // id and kind followed by raw bytes (a child count of any value, a value).
    static std::string RawItem(int32_t id, uint8_t kind, const std::string& rest)
    {
        // Unlike Item, this writes no child count for kinds with bit 7, so rest can carry any
        // count, including a negative or oversized one.
        return I32(id) + std::string(1, static_cast<char>(kind)) + rest;
    }
    static std::string Index(int32_t count, const std::string& itemBytes)
    {
        // Index layout with an empty heap: a zero byte, the count, the items, then index position
        // 0, which points at that zero byte. This is what ItemFileBuilder::Bytes writes when no
        // blob was added.
        return std::string(1, '\0') + I32(count) + itemBytes + I32(0);
    }
    item_file file_;
};

TEST_F(ItemFileTest, ReadsEveryValueTypeAndTheTree)
{
    ItemFileBuilder b;
    b.Add(Item(1, 1, std::string(1, '\xfe')));  // byte -2
    b.Add(Item(2, 2, I16(-300)));
    b.Add(IntItem(3, 123456789));
    b.Add(StringItem(4, std::string("abc\0def", 7)));
    b.Add(StringItem(5, ""));
    b.Add(Item(6, 0, ""));
    b.Add(Item(7, 17, ""));  // type 17: no value
    b.Add(b.AddBlob(8, "stored bytes"));
    // Kind 0x85: a stored blob with two children.
    b.Add(b.AddBlob(9, "pair content", 0, {StringItem(2, "name"), IntItem(1, 5)}));
    b.Add(IntItem(3, 999));  // a later duplicate id is never found
    item_file& f = Open(b.Bytes());

    // Ten items are kept although id 3 appears twice, so items() holds duplicates while the lookup
    // below returns the first value.
    ASSERT_EQ(f.items().size(), 10u);
    EXPECT_EQ(f.get_value(1).number(), -2);
    EXPECT_EQ(f.get_value(2).number(), -300);
    EXPECT_EQ(f.get_value(3).number(), 123456789);
    EXPECT_EQ(f.get_value(4).text(), "abc");
    EXPECT_EQ(f.get_value(4).bytes().size(), 7u);
    EXPECT_EQ(f.get_value(5).type(), value_string);
    EXPECT_EQ(f.get_value(5).text(), "");
    EXPECT_EQ(f.get_value(6).type(), value_none);
    EXPECT_EQ(f.get_value(7).type(), value_none);
    EXPECT_EQ(f.get_value(4).number(), 0);  // a mistyped read gives the empty value
    EXPECT_EQ(f.get_value(3).text(), "");
    EXPECT_EQ(*f.Blob(f.get_item(8)), "stored bytes");

    const item& pair = f.get_item(9);
    // The count is 2 because Item writes the children's number after a kind with bit 7 set.
    ASSERT_EQ(item_file::ChildCount(pair), 2);
    EXPECT_EQ(*f.Blob(pair), "pair content");
    EXPECT_EQ(item_file::Text(pair.get_item(2)), "name");
    EXPECT_EQ(item_file::Number(pair.get_item(1)), 5);
    EXPECT_EQ(pair.get_item(3).child_count(), 0);
    // A missing child id gives the shared item::Empty object, so the test compares addresses
    // rather than contents.
    EXPECT_EQ(&pair.get_item(3), &item::Empty());
}

TEST_F(ItemFileTest, LookupsThatMustFindThrow)
{
    item_file& f = Open(Index(1, IntItem(1, 1)));
    EXPECT_EQ(&f.get_item(42), &item::Empty());
    EXPECT_EQ(&f.get_value(42), &item_value::Empty());
    try {
        // With the second argument true, a missing id throws runtime_error with this message
        // instead of returning the empty item.
        f.get_item(42, true);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "get_item:: not found");
    }
    try {
        f.get_item(1).get_value(7, true);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "get_value:: not found");
    }
}

TEST_F(ItemFileTest, DamagedIndexesLeaveNoItems)
{
    std::string deep = IntItem(0, 1);
    // Two hundred levels of kind-0x80 parents around one int item make the "nesting too deep" case
    // below.
    for (int i = 0; i < 200; ++i) deep = Item(0, 0x80, "", {deep});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"count 0", Index(0, "")},
        {"negative count", Index(-5, IntItem(1, 1))},
        {"count larger than the items", Index(1000000000, IntItem(1, 1))},
        {"string longer than the file", Index(1, Item(1, 4, I32(100000) + "ab"))},
        {"negative string length", Index(1, Item(1, 4, I32(-1) + "ab"))},
        {"negative child count", Index(1, RawItem(1, 0x83, I16(-3) + I32(7)))},
        {"children past the end", Index(1, RawItem(1, 0x83, I16(32767) + I32(7)))},
        {"nesting too deep", Index(1, deep)},
        {"index position past the end", std::string(10, '\0') + I32(500)},
        {"negative index position", std::string(10, '\0') + I32(-4)},
        {"shorter than 4 bytes", "ab"},
        {"empty file", ""},
        {"blob reference cut off", Index(1, Item(1, 5, I32(0)))},  // the index position ends it
    };
    // Every case must leave no items and make lookups give value_none. The Close resets the member
    // before the next Open.
    for (const auto& c : cases) {
        item_file& f = Open(c.bytes);
        EXPECT_TRUE(f.items().empty()) << c.what;
        EXPECT_EQ(f.get_value(1).type(), value_none) << c.what;
        file_.Close();
    }
    // A missing file makes Open return false and still leaves the item list empty.
    EXPECT_FALSE(file_.Open(wxString(InSandbox("missing"))));
    EXPECT_TRUE(file_.items().empty());
}

TEST_F(ItemFileTest, BlobsStayInsideTheFileAndTheBuffer)
{
    ItemFileBuilder b;
    const std::string text = std::string(5000, 'x') + "end";
    const auto heapItem = b.AddBlob(0, "0123456789");  // heap offset 0, 10 bytes
    const std::string compressed = Zlib(text);
    b.Add(heapItem);
    b.Add(b.AddBlob(1, text, 1));  // inflated size equals the data size
    // The zlib copy of text is not in the heap. Each compressed case names offset 10, the end of
    // the first blob's 10 stored bytes. The second blob also starts there and holds text's own
    // zlib copy.
    const int32_t zOffset = 10;
    const auto z = static_cast<int32_t>(compressed.size());
    // Each reference reads as offset, stored size, data size and method, in the order BlobItem
    // writes them.
    struct Case {
        const char* what;
        blob_reference blob;
        bool present;
        std::string expected;
    } cases[] = {
        {"stored", {0, 10, 10, 0}, true, "0123456789"},
        {"stored size above data size", {0, 10, 4, 0}, true, "0123"},
        {"data size above stored size", {0, 4, 6, 0}, true, std::string("0123\0\0", 6)},
        {"zlib exact", {zOffset, z, static_cast<int32_t>(text.size()), 1}, true, text},
        {"zlib inflating beyond the data size", {zOffset, z, 100, 1}, true, text.substr(0, 100)},
        {"zlib cut short", {zOffset, z / 2, static_cast<int32_t>(text.size()), 1}, true, ""},
        {"unused method", {0, 10, 3, 2}, true, std::string(3, '\0')},
        {"data size 0", {0, 10, 0, 0}, false, ""},
        {"negative data size", {0, 10, -1, 0}, false, ""},
        {"offset past the end", {1 << 30, 10, 10, 0}, false, ""},
        {"negative offset", {-8, 10, 10, 0}, false, ""},
        {"stored bytes past the end", {0, 1 << 30, 10, 0}, false, ""},
        {"negative stored size", {0, -10, 10, 0}, false, ""},
        {"huge data size", {0, 10, 0x7fffffff, 1}, false, ""},
    };
    item_file& f = Open(b.Bytes());
    for (const auto& c : cases) {
        const auto got = f.ReadBlob(c.blob);
        ASSERT_EQ(got.has_value(), c.present) << c.what;
        if (!got) continue;
        // A present result always has exactly data_size bytes, e.g. 100 for the inflate cut off at
        // 100. The NUL check below reads one past the end through c_str.
        EXPECT_EQ(got->size(), static_cast<std::size_t>(c.blob.data_size)) << c.what;
        EXPECT_EQ(got->c_str()[got->size()], '\0') << c.what;
        // An empty expected string skips the content check, which lets the truncated zlib case
        // pass on size alone.
        if (!c.expected.empty()) {
            EXPECT_EQ(*got, c.expected) << c.what;
        }
    }
    f.Close();
    EXPECT_FALSE(f.ReadBlob({0, 10, 10, 0}).has_value());  // items stay, data does not
    EXPECT_EQ(f.items().size(), 2u);
}

}  // namespace
