// Item files written by the packager's ItemFileWriter and read back by the driver's item_file:
// every value type, blobs stored and compressed, nesting, lists and the limits of the format.
#include <gtest/gtest.h>

#include <limits>

#include "package/item_file.h"
#include "support/support.h"
#include "tools/pack/ItemFileWriter.h"

using pack::BlobMethod;
using pack::ItemNode;

namespace {

// Each test writes its items with the packager's ItemFileWriter into the sandbox file
// "description" and reopens it with item_file. The reader therefore sees exactly the bytes the
// writer produced.
class ItemFileRoundTrip : public testsupport::SandboxedTest {
protected:
    // Writes items to a file and opens it with the driver's reader.
    void WriteAndOpen(const std::vector<ItemNode>& items)
    {
        std::string bytes;
        wxString error;
        ASSERT_TRUE(pack::ItemFileWriter::Write(items, bytes, error)) << error;
        path_ = InSandbox("description");
        testsupport::WriteFile(path_, bytes);
        ASSERT_TRUE(file_.Open(path_));
    }

    std::string Blob(const item& it)
    {
        auto data = file_.Blob(it);
        return data ? *data : std::string("<none>");
    }

    std::string path_;
    item_file file_;
};

// One written item and what reading it back must show: its value type, its number (0 for types
// without one) and its text ("" for types without one).
struct ValueCase {
    const char* what;
    ItemNode node;
    item_value_type type;
    int32_t number;
    std::string text;
};

TEST_F(ItemFileRoundTrip, EveryValueTypeReadsBackAsWritten)
{
    // The length argument keeps all three bytes; without it the literal would stop at the NUL.
    const std::string with_nul("a\0b", 3);
    const std::vector<ValueCase> cases = {
        {"none", ItemNode::None(1), value_none, 0, ""},
        {"byte", ItemNode::Byte(2, 1), value_byte, 1, ""},
        {"negative byte", ItemNode::Byte(3, -128), value_byte, -128, ""},
        {"short", ItemNode::Short(4, 32767), value_short, 32767, ""},
        {"negative short", ItemNode::Short(5, -2), value_short, -2, ""},
        {"int", ItemNode::Int(6, std::numeric_limits<int32_t>::max()), value_int, std::numeric_limits<int32_t>::max(), ""},
        {"negative int", ItemNode::Int(7, std::numeric_limits<int32_t>::min()), value_int, std::numeric_limits<int32_t>::min(), ""},
        {"string", ItemNode::String(8, "Tarnwick Sample"), value_string, 0, "Tarnwick Sample"},
        {"empty string", ItemNode::String(9, ""), value_string, 0, ""},
        {"string with NUL", ItemNode::String(10, with_nul), value_string, 0, "a"},
        {"UTF-8 string", ItemNode::String(11, "Gr\xc3\xbc\xc3\x9f" "e"), value_string, 0, "Gr\xc3\xbc\xc3\x9f" "e"},
    };
    std::vector<ItemNode> items;
    for (const ValueCase& c : cases) items.push_back(c.node);
    WriteAndOpen(items);
    // Every case has its own id, so an equal count shows that no item was dropped or merged.
    ASSERT_EQ(file_.items().size(), cases.size());
    for (const ValueCase& c : cases) {
        const item& it = file_.get_item(c.node.id);
        EXPECT_EQ(it.id(), c.node.id) << c.what;
        EXPECT_EQ(it.value().type(), c.type) << c.what;
        EXPECT_EQ(it.number(), c.number) << c.what;
        EXPECT_EQ(it.text(), c.text) << c.what;
    }
    // text() stops at the NUL (the case above expects "a"), while bytes() must still return all
    // three bytes.
    EXPECT_EQ(file_.get_item(10).value().bytes(), with_nul);
}

TEST_F(ItemFileRoundTrip, BlobsStoredAndCompressedReadBackWhole)
{
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "line " + std::to_string(i) + "\n";  // many 256-byte input steps
    // Binary input that includes NUL and high-bit bytes, so the zlib path is checked on data that
    // is not text.
    const std::string binary("\x00\x01\xff\x7f\x80", 5);
    WriteAndOpen({ItemNode::Blob(1, "stored text", BlobMethod::Stored),
                  ItemNode::Blob(2, large, BlobMethod::Zlib),
                  ItemNode::Blob(3, binary, BlobMethod::Zlib),
                  ItemNode::Blob(4, "", BlobMethod::Stored),
                  ItemNode::Blob(5, "", BlobMethod::Zlib)});
    EXPECT_EQ(Blob(file_.get_item(1)), "stored text");
    EXPECT_EQ(Blob(file_.get_item(2)), large);
    EXPECT_EQ(Blob(file_.get_item(3)), binary);
    // Blob 2 was written with BlobMethod::Zlib, and the reader reports it as method 1.
    EXPECT_EQ(file_.get_item(2).blob()->method, 1);
    // The stored size must be below the data size, which shows the writer really compressed the
    // input. The data size must equal the original length, so inflating restores it whole.
    EXPECT_LT(file_.get_item(2).blob()->stored_size, static_cast<int32_t>(large.size()));
    EXPECT_EQ(file_.get_item(2).blob()->data_size, static_cast<int32_t>(large.size()));
    // A blob of data size 0 has no buffer, compressed or not.
    EXPECT_EQ(Blob(file_.get_item(4)), "<none>");
    EXPECT_EQ(Blob(file_.get_item(5)), "<none>");
}

TEST_F(ItemFileRoundTrip, ChildrenListsAndPairsKeepTheirShapeAndOrder)
{
    // Builds the tree 1067 → item 0 → {1: "tools", 2: list → blob 0 → string "tool.dll"}. Each Add
    // returns a reference to the child it added.
    ItemNode plugins = ItemNode::List(1067);
    ItemNode& plugin = plugins.Add(ItemNode::None(0));
    plugin.Add(ItemNode::String(1, "tools"));
    ItemNode& files = plugin.Add(ItemNode::List(2));
    // The chained Add works on the blob just added, so "tool.dll" becomes a child of the blob, not
    // of the list.
    files.Add(ItemNode::Blob(0, "MZ...", BlobMethod::Zlib)).Add(ItemNode::String(0, "tool.dll"));
    // A blob with children: kind 0xa5 (type 5, zlib, children) followed by the child count.
    ItemNode blob_with_children = ItemNode::Blob(7, "payload", BlobMethod::Stored);
    blob_with_children.Add(ItemNode::Int(1, 11));
    blob_with_children.Add(ItemNode::Int(2, 22));
    // Two top-level strings share id 1000, so the test can check which one a lookup returns.
    WriteAndOpen({plugins, ItemNode::List(1031), blob_with_children, ItemNode::String(1000, "first"),
                  ItemNode::String(1000, "second")});

    const item& file_item = file_.get_item(1067).get_item(0).get_item(2).get_item(0);
    EXPECT_EQ(file_.get_item(1067).get_item(0).get_item(1).text(), "tools");
    EXPECT_EQ(Blob(file_item), "MZ...");
    EXPECT_EQ(file_item.get_item(0).text(), "tool.dll");
    // An empty list is still written and comes back with zero children.
    EXPECT_EQ(file_.get_item(1031).child_count(), 0);
    EXPECT_EQ(Blob(file_.get_item(7)), "payload");
    ASSERT_EQ(file_.get_item(7).child_count(), 2);
    EXPECT_EQ(file_.get_item(7).children()[1].number(), 22);
    EXPECT_EQ(file_.get_item(1000).text(), "first");  // a lookup takes the first of equal ids
}

TEST_F(ItemFileRoundTrip, DeepNestingWithinTheReadersLimit)
{
    ItemNode root = ItemNode::List(1);
    ItemNode* level = &root;
    // Every Add returns the new child, so level walks one list deeper each round. That gives 32
    // lists below the root.
    for (int depth = 0; depth < 32; ++depth) level = &level->Add(ItemNode::List(0));
    level->Add(ItemNode::String(5, "bottom"));
    WriteAndOpen({root});
    const item* it = &file_.get_item(1);
    // Walks the same 32 levels down through child 0 before looking for the string.
    for (int depth = 0; depth < 32; ++depth) it = &it->get_item(0);
    EXPECT_EQ(it->get_item(5).text(), "bottom");
}

TEST(ItemFileWriter, RefusesWhatTheFormatCannotHold)
{
    ItemNode wide = ItemNode::List(1);
    // 32768 children are one more than a signed 16-bit count holds. The writer must refuse them
    // and name the limit 32767 in its error.
    for (int i = 0; i < 32768; ++i) wide.Add(ItemNode::None(i));
    std::string bytes;
    wxString error;
    EXPECT_FALSE(pack::ItemFileWriter::Write({wide}, bytes, error));
    EXPECT_TRUE(error.Contains("32767")) << error;

    wide.children.pop_back();  // exactly the largest signed 16-bit count
    EXPECT_TRUE(pack::ItemFileWriter::Write({wide}, bytes, error)) << error;
}

TEST(ItemFileWriter, EmptyFileHasAnIndexWithCountZero)
{
    std::string bytes;
    wxString error;
    ASSERT_TRUE(pack::ItemFileWriter::Write({}, bytes, error));
    // reserved byte, count 0, index position 0
    EXPECT_EQ(bytes, std::string("\0\0\0\0\0\0\0\0\0", 9));
}

}  // namespace
