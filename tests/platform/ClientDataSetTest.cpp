/*
 * Exercises TClientDataSet, an in-memory data set moved through by a cursor: navigation, where
 * Insert and Append put rows, edit states, deletion, field lookup that ignores case, text
 * conversions with comma decimals and day/month/year dates, Locate and Lookup, stable named and
 * field indexes, filters, bookmarks, providers and change listeners. Most tests build their data
 * with makeItems, which rebuilds a three-field item set. They read it back with column, which
 * walks the cursor and so follows the active index and filter, or with packetOrder, which reads a
 * copy made from Data(). Several tests use the two readers side by side to show that the packet
 * keeps insertion order whatever index or filter is active.
 */
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Items with a code, a name and a price, appended in the given order.
void makeItems(TClientDataSet &ds, const QList<QPair<QString, QString>> &rows)
{
    // Cleared first so the same set can be rebuilt, as DeleteKeepsTheCursorOnTheNextRow does.
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("CDPRODUTO", ftString, 10);
    ds.FieldDefs().Add("NMPRODUTO", ftString, 50);
    ds.FieldDefs().Add("VRPRECCOMVEN", ftFloat);
    ds.CreateDataSet();
    // Prices count up from 1 in row order, so the n-th row costs n: in the Locate cases the second
    // "Bolo" (D) costs 4 and the first (B) 2.
    double price = 1;
    for (const auto &r : rows)
        ds.AppendRecord({r.first, r.second, price++});
}

// Leaves the cursor at the end.
QStringList column(TClientDataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out;
}

QStringList packetOrder(TClientDataSet &ds, const QString &field)
{
    TClientDataSet copy;
    // A fresh set has no index or filter, so its cursor shows packet order.
    copy.SetData(ds.Data());
    return column(copy, field);
}

TEST(ClientDataSet, CursorWalksAndReportsEnds)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // From row 1 of 3 only two moves are possible, so MoveBy returns 2, the rows actually moved,
    // not 5.
    EXPECT_EQ(ds.MoveBy(5), 2);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "C");
    ds.Next();   // past the end stays on the last row
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "B");
    EXPECT_FALSE(ds.Eof() || ds.Bof());

    // An empty set is at both ends at once with RecNo 0; its fields read as null and Delete
    // raises.
    TClientDataSet empty;
    makeItems(empty, {});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName("CDPRODUTO").IsNull());
    EXPECT_THROW(empty.Delete(), EDatabaseError);
}

TEST(ClientDataSet, InsertGoesBeforeTheCurrentRowAppendAtTheEnd)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    // B is row 2, so the inserted X takes row 2 and pushes B to 3.
    ds.Locate("CDPRODUTO", "B");
    ds.Insert();
    ds.FieldByName("CDPRODUTO").SetAsString("X");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "X");
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    ds.FieldByName("CDPRODUTO").SetAsString("Z");
    ds.Post();
    // Append ignores the cursor: four rows were already there, so Z is row 5.
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(column(ds, "CDPRODUTO"), QStringList({"A", "X", "B", "C", "Z"}));
    // the packet keeps the same order
    EXPECT_EQ(packetOrder(ds, "CDPRODUTO"), QStringList({"A", "X", "B", "C", "Z"}));
    // Insert on the first row and on an empty set
    ds.First();
    ds.InsertRecord({"0"});
    EXPECT_EQ(column(ds, "CDPRODUTO").first(), "0");
    TClientDataSet empty;
    makeItems(empty, {});
    empty.InsertRecord({"only"});
    EXPECT_EQ(column(empty, "CDPRODUTO"), QStringList({"only"}));
}

TEST(ClientDataSet, EditPostCancelAndStateRules)
{
    // The name given here begins every EDatabaseError message of the set.
    TClientDataSet ds("cdsVenda");
    makeItems(ds, {{"A", "a"}, {"B", "b"}});
    ds.First();
    try {
        ds.FieldByName("NMPRODUTO").SetAsString("x");
        FAIL() << "assignment in browse mode accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "cdsVenda: Dataset not in edit or insert mode");
    }
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName("NMPRODUTO").SetAsString("changed");
    // Cancel restores the value from before Edit.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NMPRODUTO").AsString(), "a");

    // moving posts a pending change
    ds.Edit();
    ds.FieldByName("NMPRODUTO").SetAsString("kept");
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.First();
    EXPECT_EQ(ds.FieldByName("NMPRODUTO").AsString(), "kept");

    // an untouched new row is dropped, a touched one is kept
    ds.Append();
    // Moving away drops the new row, since nothing was set in it; the next new row has a code, so
    // moving posts it.
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Append();
    ds.FieldByName("CDPRODUTO").SetAsString("C");
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 3);

    // Edit on an empty set starts a new row
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
}

TEST(ClientDataSet, DeleteKeepsTheCursorOnTheNextRow)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    ds.SetRecNo(2);
    // Deleting row 2 of A, B, C leaves the cursor on C, which moves up to row 2.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "C");
    ds.Delete();   // the last row: the cursor falls back to the new last
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "A");
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    // deleting every row in a loop, the usual way
    makeItems(ds, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    ds.First();
    // Works because each Delete lands on the next row and Eof turns true only once the set is
    // empty; a Next inside the loop would skip every other row.
    while (!ds.Eof())
        ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(ClientDataSet, FieldLookupIgnoresCase)
{
    TClientDataSet ds("cdsVenda");
    makeItems(ds, {{"A", "a"}});
    // Both spellings return the same field object.
    EXPECT_EQ(&ds.FieldByName("cdproduto"), &ds.FieldByName("CDPRODUTO"));
    EXPECT_EQ(ds.FindField("nmProduto")->FieldName(), "NMPRODUTO");
    EXPECT_EQ(ds.FindField("NRSEQVENDA"), nullptr);
    try {
        ds.FieldByName("NRSEQVENDA");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "cdsVenda: Field 'NRSEQVENDA' not found");
    }
    // The duplicate check ignores case as well.
    EXPECT_THROW(ds.FieldDefs().Add("cdProduto", ftString), EDatabaseError);
}

TEST(ClientDataSet, RequiredFieldBlocksPost)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("CDFILIAL", ftString, 4, true);
    ds.FieldDefs().Add("VALOR", ftFloat);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("VALOR").SetAsFloat(1);
    // The failed Post leaves the row in insert mode, so the missing field can still be filled and
    // posted.
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("CDFILIAL").SetAsString("0001");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(ClientDataSet, FieldConversions)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("TXT", ftString, 5);
    ds.FieldDefs().Add("FIX", ftFixedChar, 4);
    ds.FieldDefs().Add("INT", ftInteger);
    ds.FieldDefs().Add("SMALL", ftSmallint);
    ds.FieldDefs().Add("FLT", ftFloat);
    ds.FieldDefs().Add("CUR", ftCurrency);
    ds.FieldDefs().Add("BCD", ftFMTBcd, 2);
    ds.FieldDefs().Add("DT", ftDate);
    ds.FieldDefs().Add("DTH", ftDateTime);
    ds.FieldDefs().Add("OK", ftBoolean);
    ds.FieldDefs().Add("SEMTAM", ftString);
    ds.CreateDataSet();
    ds.Append();
    auto set = [&](const char *f, const QString &v) { ds.FieldByName(f).SetAsString(v); };
    auto str = [&](const char *f) { return ds.FieldByName(f).AsString(); };

    set("TXT", "1234567");
    EXPECT_EQ(str("TXT"), "12345");                  // cut to the size
    set("SEMTAM", QString(30, 'x'));
    EXPECT_EQ(str("SEMTAM").size(), 20);             // no size means 20
    set("FIX", "ab");
    EXPECT_EQ(str("FIX"), "ab  ");                   // padded to the size
    set("FLT", "1,5");
    EXPECT_DOUBLE_EQ(ds.FieldByName("FLT").AsFloat(), 1.5);
    EXPECT_EQ(str("FLT"), "1,5");
    ds.FieldByName("FLT").SetAsFloat(0.1 + 0.2);
    // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits it shows as "0,3".
    EXPECT_EQ(str("FLT"), "0,3");                    // 15 significant digits
    ds.FieldByName("CUR").SetAsFloat(2.00005);
    // 2.00005 rounded half up at the fourth decimal gives 2.0001.
    EXPECT_DOUBLE_EQ(ds.FieldByName("CUR").AsCurrency(), 2.0001);   // 4 decimals, half up
    ds.FieldByName("BCD").SetAsFloat(2.675);
    // Rounded as the decimal 2.675, so half up gives 2.68 although the nearest double is slightly
    // below 2.675; the negative value rounds away from zero to -2.68.
    EXPECT_DOUBLE_EQ(ds.FieldByName("BCD").AsFloat(), 2.68);        // decimal half up
    ds.FieldByName("BCD").SetAsFloat(-2.675);
    EXPECT_DOUBLE_EQ(ds.FieldByName("BCD").AsFloat(), -2.68);
    set("INT", " 007 ");
    // Spaces and leading zeros are accepted.
    EXPECT_EQ(ds.FieldByName("INT").AsInteger(), 7);
    ds.FieldByName("INT").SetAsFloat(2.5);
    // 2.5 goes to the even neighbour, 2.
    EXPECT_EQ(ds.FieldByName("INT").AsInteger(), 2);                // banker's, as Round does
    set("TXT", "0042");
    // A string field converts to an integer when its text is numeric; "ab" raises at the end of
    // the test.
    EXPECT_EQ(ds.FieldByName("TXT").AsInteger(), 42);
    set("DT", "05/07/2024");
    EXPECT_EQ(ds.FieldByName("DT").AsDateTime(), QDateTime(QDate(2024, 7, 5), QTime(0, 0)));
    EXPECT_EQ(str("DT"), "05/07/2024");
    ds.FieldByName("DTH").SetAsDateTime(QDateTime(QDate(2024, 7, 5), QTime(13, 4, 5)));
    EXPECT_EQ(str("DTH"), "05/07/2024 13:04:05");
    set("OK", "True");
    EXPECT_TRUE(ds.FieldByName("OK").AsBoolean());
    set("FLT", "");
    EXPECT_TRUE(ds.FieldByName("FLT").IsNull());      // empty text clears a number
    EXPECT_EQ(ds.FieldByName("FLT").AsFloat(), 0);
    ds.FieldByName("FLT").SetAsFloat(1234.5);
    ds.FieldByName("FLT").DisplayFormat = "#,##0.00";
    // A dot for thousands and a comma for decimals: 1234.5 shows as "1.234,50".
    EXPECT_EQ(ds.FieldByName("FLT").DisplayText(), "1.234,50");
    ds.FieldByName("DTH").DisplayFormat = "dd/mm/yy hh:nn";
    EXPECT_EQ(ds.FieldByName("DTH").DisplayText(), "05/07/24 13:04");

    // bad text raises and leaves the value alone
    set("INT", "5");
    // INT is set to 5 just before, so the check after the loop shows every failed conversion left
    // it alone. Rejected here: non-numbers, a comma in an integer, a dot in a float, even as the
    // thousands separator in "1.234,5", an impossible calendar day, plain words for a date or a
    // boolean, and integers beyond the 16-bit and 32-bit ranges.
    const struct { const char *field; const char *text; } bad[] = {
        {"INT", "abc"}, {"INT", "1,5"}, {"FLT", "1.5"}, {"FLT", "1.234,5"}, {"FLT", "x"},
        {"DT", "31/02/2024"}, {"DT", "hoje"}, {"OK", "talvez"}, {"SMALL", "40000"},
        {"INT", "3000000000"},
    };
    for (const auto &b : bad) {
        EXPECT_THROW(set(b.field, b.text), EConvertError) << b.field << " <- " << b.text;
    }
    EXPECT_EQ(ds.FieldByName("INT").AsInteger(), 5);
    set("TXT", "ab");
    EXPECT_THROW(ds.FieldByName("TXT").AsInteger(), EConvertError);
}

// Field names are split by ";"; for several fields the values come as a list in the same order.
struct LocateCase {
    const char *fields;
    QVariant values;
    TLocateOptions options;
    const char *expect;   // CDPRODUTO found, or nullptr for no match
};

TEST(ClientDataSet, LocateFindsOrKeepsTheRow)
{
    // Matching is exact and case-sensitive unless options say otherwise; loPartialKey matches a
    // prefix; the text "3" matches the number 3 of row C; a list needs every field to match, so
    // "Bolo" with 9 finds nothing.
    const LocateCase cases[] = {
        {"CDPRODUTO", "B", {}, "B"},
        {"cdproduto", "b", {}, nullptr},
        {"CDPRODUTO", "b", loCaseInsensitive, "B"},
        {"NMPRODUTO", "Caf", {}, nullptr},
        {"NMPRODUTO", "Caf", loPartialKey, "C"},
        {"NMPRODUTO", "caf", loPartialKey | loCaseInsensitive, "C"},
        {"NMPRODUTO;VRPRECCOMVEN", QVariantList{"Bolo", 4.0}, {}, "D"},
        {"NMPRODUTO;VRPRECCOMVEN", QVariantList{"Bolo", 2.0}, {}, "B"},
        {"NMPRODUTO;VRPRECCOMVEN", QVariantList{"Bolo", 9.0}, {}, nullptr},
        {"VRPRECCOMVEN", "3", {}, "C"},        // text against a number field
        {"VRPRECCOMVEN", "tres", {}, nullptr},
    };
    for (const auto &c : cases) {
        TClientDataSet ds;
        makeItems(ds, {{"A", "Agua"}, {"B", "Bolo"}, {"C", "Cafe"}, {"D", "Bolo"}});
        // Every case starts on the last row, D, so a failed Locate is seen to stay there.
        ds.Last();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expect != nullptr) << c.fields;
        // a failed Locate leaves the cursor where it was
        EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), c.expect ? c.expect : "D") << c.fields;
    }
    TClientDataSet ds;
    makeItems(ds, {{"A", "Agua"}});
    // An unknown field, or more fields than values, raises instead of returning false.
    EXPECT_THROW(ds.Locate("XX", "A"), EDatabaseError);
    EXPECT_THROW(ds.Locate("CDPRODUTO;NMPRODUTO", "A"), EDatabaseError);
    EXPECT_EQ(ds.Lookup("CDPRODUTO", "A", "NMPRODUTO").toString(), "Agua");
    // Lookup with no match returns an invalid QVariant.
    EXPECT_FALSE(ds.Lookup("CDPRODUTO", "Z", "NMPRODUTO").isValid());
}

TEST(ClientDataSet, NamedIndexesSortStablyAndSwitch)
{
    TClientDataSet ds;
    makeItems(ds, {{"1", "beta"}, {"2", "Alfa"}, {"3", "alfa"}, {"4", "Beta"}, {"5", "alfa"}});
    ds.AddIndex("idxNome", "NMPRODUTO");
    ds.AddIndex("idxNomeCI", "NMPRODUTO", ixCaseInsensitive);
    ds.AddIndex("idxNomeDesc", "NMPRODUTO", ixDescending | ixCaseInsensitive);
    // The fourth argument names the fields sorted descending: names ascend, ignoring case, and
    // prices fall within each name.
    ds.AddIndex("idxNomePreco", "NMPRODUTO;VRPRECCOMVEN", ixCaseInsensitive, "VRPRECCOMVEN");

    // Traced for idxNomePreco: the "alfa" names are rows 2, 3 and 5 with prices 2, 3 and 5, giving
    // 5, 3, 2; the "beta" rows 1 and 4 then give 4, 1.
    const struct { const char *index; QStringList order; } cases[] = {
        {"idxNome", {"2", "4", "3", "5", "1"}},          // upper case sorts first
        {"idxNomeCI", {"2", "3", "5", "1", "4"}},        // equal keys keep insertion order
        {"idxNomeDesc", {"1", "4", "2", "3", "5"}},      // descending, still stable
        {"idxNomePreco", {"5", "3", "2", "4", "1"}},     // second field descending only
        {"", {"1", "2", "3", "4", "5"}},                 // cleared: insertion order
    };
    for (const auto &c : cases) {
        ds.SetIndexName(c.index);
        EXPECT_EQ(column(ds, "CDPRODUTO"), c.order) << c.index;
    }

    // switching keeps the current row
    ds.SetIndexName("idxNomeCI");
    ds.Locate("CDPRODUTO", "4");
    ds.SetIndexName("idxNomeDesc");
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "4");
    // Row 4 is second under idxNomeDesc, after row 1.
    EXPECT_EQ(ds.RecNo(), 2);

    // rows added or changed under an index take their place in it
    ds.SetIndexName("idxNomeCI");
    ds.AppendRecord({"6", "alfa"});
    ds.AppendRecord({"7", "Gama"});
    // Row 6 ("alfa") goes to the end of the alfa group, after the equal keys already there; row 7
    // ("Gama") sorts last.
    EXPECT_EQ(column(ds, "CDPRODUTO"), QStringList({"2", "3", "5", "6", "1", "4", "7"}));
    ds.Locate("CDPRODUTO", "7");
    ds.Edit();
    ds.FieldByName("NMPRODUTO").SetAsString("aaa");
    ds.Post();
    // Renamed to "aaa", row 7 moves to the top and the cursor follows it.
    EXPECT_EQ(ds.RecNo(), 1);
    // the packet stays in insertion order whatever the index
    EXPECT_EQ(packetOrder(ds, "CDPRODUTO"), QStringList({"1", "2", "3", "4", "5", "6", "7"}));

    ds.SetIndexFieldNames("VRPRECCOMVEN");
    EXPECT_TRUE(ds.IndexName().isEmpty());
    // Rows 6 and 7 were appended without a price, so their null prices sort before rows 1 to 5.
    EXPECT_EQ(column(ds, "CDPRODUTO"), QStringList({"6", "7", "1", "2", "3", "4", "5"}));   // nulls first
    EXPECT_THROW(ds.SetIndexName("idxNada"), EDatabaseError);
    EXPECT_THROW(ds.SetIndexFieldNames("NADA"), EDatabaseError);
    // After both failed switches, the field index set just before stays active.
    EXPECT_EQ(ds.IndexFieldNames(), "VRPRECCOMVEN");     // a bad index leaves the old one
    // Index names must be unique.
    EXPECT_THROW(ds.AddIndex("idxNome", "CDPRODUTO"), EDatabaseError);
}

TEST(ClientDataSet, EqualKeysKeepInsertionOrderInLargeSets)
{
    // large enough that an unstable sort would reorder equal keys
    TClientDataSet ds;
    ds.FieldDefs().Add("GRUPO", ftString, 2);
    ds.FieldDefs().Add("SEQ", ftInteger);
    ds.CreateDataSet();
    for (int i = 0; i < 200; ++i)
        ds.AppendRecord({QString::number((i * 7) % 3), i});
    ds.AddIndex("idxGrupo", "GRUPO", ixDescending);
    ds.SetIndexName("idxGrupo");
    QString lastGroup;
    int lastSeq = -1;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString g = ds.FieldByName("GRUPO").AsString();
        const int seq = ds.FieldByName("SEQ").AsInteger();
        if (g == lastGroup) {
            // Within a group SEQ must keep rising, showing insertion order survives the descending
            // sort.
            EXPECT_GT(seq, lastSeq) << "group " << g.toStdString();
        } else if (!lastGroup.isEmpty()) {
            // Groups come in descending text order.
            EXPECT_LT(g, lastGroup);
        }
        lastGroup = g;
        lastSeq = seq;
    }
}

TEST(ClientDataSet, IndexesOutliveNewPackets)
{
    // a designer index on the payments, data assigned later
    TClientDataSet pay("cdsMovCaixa");
    // The index is defined before the set has fields or data; SetData below must keep it.
    pay.AddIndex("idxNRORDTROCO", "NRORDTROCO;DTHRINCMOV", {}, "DTHRINCMOV");
    pay.SetIndexName("idxNRORDTROCO");
    TClientDataSet src;
    src.FieldDefs().Add("NRORDTROCO", ftString, 3);
    src.FieldDefs().Add("DTHRINCMOV", ftDateTime);
    src.CreateDataSet();
    const QDate d(2024, 7, 1);
    src.AppendRecord({"2", QDateTime(d, QTime(10, 0))});
    src.AppendRecord({"1", QDateTime(d, QTime(9, 0))});
    src.AppendRecord({"1", QDateTime(d, QTime(11, 0))});
    pay.SetData(src.Data());
    QStringList order;
    for (pay.First(); !pay.Eof(); pay.Next())
        order << pay.FieldByName("NRORDTROCO").AsString() + pay.FieldByName("DTHRINCMOV").AsDateTime().toString("hh");
    // NRORDTROCO ascends and DTHRINCMOV descends within it: the two "1" rows come at hours 11 then
    // 09, before the "2" row at 10.
    EXPECT_EQ(order, QStringList({"111", "109", "210"}));
}

TEST(ClientDataSet, FilteredSetStillHandsOverEveryRow)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "x"}, {"B", "y"}, {"C", "x"}});
    ds.SetFilter("NMPRODUTO = 'x'");
    ds.SetFiltered(true);
    // RecordCount counts only the rows that pass the filter.
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Last();
    ds.Edit();
    ds.FieldByName("NMPRODUTO").SetAsString("changed");   // pending, posted by Data()
    TClientDataSet copy;
    // Data() hands over every row, filtered out or not, and the copy carries no filter.
    copy.SetData(ds.Data());
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(column(copy, "NMPRODUTO"), QStringList({"x", "y", "changed"}));
    EXPECT_FALSE(copy.Filtered());
    // the changed row left the filter
    EXPECT_EQ(column(ds, "CDPRODUTO"), QStringList({"A"}));
}

TEST(ClientDataSet, EditingARowOutOfTheFilterMovesToTheNext)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "x"}, {"B", "x"}, {"C", "x"}, {"D", "y"}});
    ds.SetFilter("NMPRODUTO = 'x'");
    ds.SetFiltered(true);
    // the class library's loop: each post drops the row, the cursor stays put
    ds.First();
    int steps = 0;
    // The step counter caps the loop at ten in case rows stop leaving the filter. Traced: three
    // rows pass the filter and each Post moves one out, so after the third the filtered set is
    // empty and the loop ends with steps at 3.
    while (!ds.IsEmpty() && ++steps < 10) {
        ds.Edit();
        ds.FieldByName("NMPRODUTO").SetAsString("done");
        ds.Post();
    }
    EXPECT_EQ(steps, 3);
    ds.SetFiltered(false);
    EXPECT_EQ(column(ds, "NMPRODUTO"), QStringList({"done", "done", "done", "y"}));
}

TEST(ClientDataSet, BookmarksSurviveIndexChanges)
{
    TClientDataSet ds;
    makeItems(ds, {{"C", "c"}, {"A", "a"}, {"B", "b"}});
    ds.Locate("CDPRODUTO", "A");
    const TBookmark b = ds.GetBookmark();
    ds.SetIndexFieldNames("CDPRODUTO");
    ds.Last();
    // The bookmark finds row A even though the new index moved it to the front.
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("CDPRODUTO").AsString(), "A");
    ds.Delete();
    // The bookmark of a deleted row is invalid, and going to it raises.
    EXPECT_FALSE(ds.BookmarkValid(b));
    EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
}

TEST(ClientDataSet, OpenNeedsAProviderAndClosingDropsRows)
{
    TClientDataSet ds("cdsProduto");
    // Without a provider Open raises, a closed set refuses cursor moves, and CreateDataSet raises
    // without field definitions.
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_THROW(ds.First(), EDatabaseError);
    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError);   // no field definitions
    TClientDataSet src;
    makeItems(src, {{"A", "a"}, {"B", "b"}});
    const QByteArray packet = src.Data();
    int calls = 0;
    // The provider is called on every Open; Close drops the rows, so the second Open fetches the
    // packet again, which makes two calls.
    ds.SetProvider([&] { ++calls; return packet; });
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Open();
    EXPECT_EQ(calls, 2);
}

TEST(ClientDataSet, ListenersHearChangesUnlessControlsAreDisabled)
{
    TClientDataSet ds;
    makeItems(ds, {{"A", "a"}});
    int heard = 0;
    const int id = ds.AddChangeListener([&](TDataChange) { ++heard; });
    // While controls are disabled, listeners hear nothing; EnableControls sends a single notice
    // for the whole batch.
    ds.DisableControls();
    for (int i = 0; i < 5; ++i)
        ds.AppendRecord({QString::number(i)});
    EXPECT_EQ(heard, 0);
    ds.EnableControls();
    EXPECT_EQ(heard, 1);   // one refresh for the batch
    // Removed by the id that AddChangeListener returned, so later moves reach no one.
    ds.RemoveChangeListener(id);
    ds.First();
    EXPECT_EQ(heard, 1);
}

}  // namespace
