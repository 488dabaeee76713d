/*
 * Tests the text filter of TClientDataSet on five payment rows. SetFilter parses an expression,
 * SetFiltered applies it, and visibleRows walks First/Next to collect the ORD of each row that
 * passes. A parameterized suite pairs each expression with the rows it must select: keywords glued
 * to quotes, comparisons against nulls, LIKE, IN, UPPER, bracketed names, booleans and dates. The
 * remaining tests check that a rejected filter raises EDatabaseError and keeps the previous one,
 * that deep nesting is refused, that filter text set before the structure waits for it, and that a
 * predicate is combined with the text by AND.
 */
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Five payment rows; ORD identifies each row in the expectations.
void fillPayments(TClientDataSet &ds)
{
    // The definitions are cleared first, so the helper can rebuild a set that already has a
    // structure.
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("ORD", ftInteger);
    ds.FieldDefs().Add("IDTIPOMOVIVE", ftString, 1);
    ds.FieldDefs().Add("NRSEQVENDA", ftString, 10);
    ds.FieldDefs().Add("CDFAMILISALD", ftString, 3);
    ds.FieldDefs().Add("VRMOVIVEND", ftFloat);
    ds.FieldDefs().Add("NMTIPORECE", ftString, 40);
    ds.FieldDefs().Add("CDFPIMPFIS", ftString, 10);
    ds.FieldDefs().Add("DTHRINCMOV", ftDateTime);
    ds.FieldDefs().Add("IDATIVO", ftBoolean);
    ds.FieldDefs().Add("QTITEM", ftInteger);
    ds.FieldDefs().Add("NOME CLIENTE", ftString, 20);
    ds.CreateDataSet();
    // A default QVariant stands for a null field value.
    const QVariant null;
    ds.AppendRecord({1, "E", "12", "3", 10.5, "Dinheiro", "01", QDateTime(QDate(2024, 7, 1), QTime(10, 0)), true, 1, "Ana"});
    // Row 2's CDFPIMPFIS is a single blank, which filters compare as an empty code: it matches ''
    // and not ' '.
    ds.AppendRecord({2, "T", "12", "4", 20.0, "Cheque", " ", QDateTime(QDate(2024, 7, 2), QTime(0, 0)), false, 2, null});
    // Row 3 is null in CDFPIMPFIS, DTHRINCMOV and IDATIVO, so neither IDATIVO nor NOT IDATIVO
    // selects it.
    ds.AppendRecord({3, "S", "13", "3", -5.0, QString::fromUtf8("cartão"), null, null, null, 3, "bob"});
    ds.AppendRecord({4, "E", "13", "3", 0.0, "D'Avila", "02", QDateTime(QDate(2024, 7, 3), QTime(8, 0)), true, 12, "ANA"});
    // Row 5 is null in all but ORD and IDTIPOMOVIVE, so comparisons on its other fields never
    // select it, not even under NOT, while IS NULL does.
    ds.AppendRecord({5, "C", null, null, null, null, null, null, null, null, null});
}

QList<int> visibleRows(TClientDataSet &ds)
{
    QList<int> out;
    // First, Next and Eof move only over rows that pass the current filter, so the list holds the
    // passing rows in record order.
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("ORD").AsInteger();
    return out;
}

// One filter text and the ORD values it must select, in record order.
struct FilterCase {
    const char *filter;
    QList<int> rows;
};

class FilterGrammar : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterGrammar, SelectsTheExpectedRows)
{
    TClientDataSet ds("cdsMovCaixa");
    fillPayments(ds);
    ds.SetFilter(QString::fromUtf8(GetParam().filter));
    ds.SetFiltered(true);
    EXPECT_EQ(visibleRows(ds), GetParam().rows) << GetParam().filter;
    // RecordCount must agree with the walk, counting only the rows that pass.
    EXPECT_EQ(ds.RecordCount(), GetParam().rows.size());
}

// AND binds tighter than OR: 'E' OR 'S' AND '13' gives {1} plus {3, 4}, while putting the OR in
// parentheses gives just {3, 4}. An unquoted number against a text field compares as a number, so
// 003 matches the stored '3'.
INSTANTIATE_TEST_SUITE_P(
    DataSetFilter, FilterGrammar,
    ::testing::Values(
        // keywords glued to the closing quote, as the screens write them
        FilterCase{"IDTIPOMOVIVE = 'E'OR IDTIPOMOVIVE = 'T'", {1, 2, 4}},
        FilterCase{"NRSEQVENDA = '12'AND CDFAMILISALD = '3'", {1}},
        FilterCase{"ORD=1OR ORD=2", {1, 2}},
        FilterCase{"idtipomovive = 'E' or ord = 5", {1, 4, 5}},
        FilterCase{"IDTIPOMOVIVE = 'e'", {}},
        // comparisons; a null compares to nothing
        FilterCase{"VRMOVIVEND > 0", {1, 2}},
        FilterCase{"VRMOVIVEND >= 0", {1, 2, 4}},
        FilterCase{"VRMOVIVEND < 0", {3}},
        FilterCase{"VRMOVIVEND <= 0", {3, 4}},
        FilterCase{"VRMOVIVEND <> 0", {1, 2, 3}},
        FilterCase{"VRMOVIVEND = -5", {3}},
        FilterCase{"VRMOVIVEND = 10.5", {1}},
        // trailing blanks do not count: a blank code is an empty code
        FilterCase{"CDFPIMPFIS <> ' '", {1, 4}},
        FilterCase{"CDFPIMPFIS = ''", {2}},
        FilterCase{"CDFPIMPFIS IS NULL", {3, 5}},
        FilterCase{"CDFPIMPFIS IS NOT NULL", {1, 2, 4}},
        FilterCase{"NOT (IDTIPOMOVIVE = 'E')", {2, 3, 5}},
        FilterCase{"NOT IDTIPOMOVIVE = 'E' AND ORD < 5", {2, 3}},
        FilterCase{"NOT VRMOVIVEND > 0", {3, 4}},
        FilterCase{"(IDTIPOMOVIVE = 'E' OR IDTIPOMOVIVE = 'S') AND NRSEQVENDA = '13'", {3, 4}},
        FilterCase{"IDTIPOMOVIVE = 'E' OR IDTIPOMOVIVE = 'S' AND NRSEQVENDA = '13'", {1, 3, 4}},
        FilterCase{"((ORD = 1))", {1}},
        // LIKE, UPPER
        FilterCase{"UPPER(NMTIPORECE) LIKE 'CH%'", {2}},
        FilterCase{"UPPER(NMTIPORECE) LIKE '%ÃO'", {3}},
        FilterCase{"NMTIPORECE LIKE 'D%'", {1, 4}},
        FilterCase{"NMTIPORECE LIKE '%e%'", {1, 2}},
        FilterCase{"NMTIPORECE LIKE 'Cheque'", {2}},
        FilterCase{"NMTIPORECE NOT LIKE 'D%'", {2, 3}},
        FilterCase{"UPPER(NMTIPORECE) LIKE 'D%' AND ORD > 1", {4}},
        // IN
        FilterCase{"IDTIPOMOVIVE IN ('E', 'S')", {1, 3, 4}},
        FilterCase{"IDTIPOMOVIVE NOT IN ('E','S')", {2, 5}},
        FilterCase{"ORD IN (2, 5)", {2, 5}},
        // unquoted numbers against text fields, text against numbers
        FilterCase{"NRSEQVENDA = 12", {1, 2}},
        FilterCase{"NRSEQVENDA > 12", {3, 4}},
        FilterCase{"CDFAMILISALD = 003", {1, 3, 4}},
        FilterCase{"QTITEM = '12'", {4}},
        // bracketed names, literal on the left, doubled quotes
        FilterCase{"[NOME CLIENTE] = 'Ana'", {1}},
        FilterCase{"UPPER([NOME CLIENTE]) = 'ANA'", {1, 4}},
        FilterCase{"'E' = IDTIPOMOVIVE", {1, 4}},
        FilterCase{"0 < VRMOVIVEND", {1, 2}},
        FilterCase{"NMTIPORECE = 'D''Avila'", {4}},
        FilterCase{"NMTIPORECE = \"Cheque\"", {2}},
        // booleans and dates
        FilterCase{"IDATIVO", {1, 4}},
        FilterCase{"IDATIVO = TRUE", {1, 4}},
        FilterCase{"NOT IDATIVO", {2}},
        FilterCase{"DTHRINCMOV >= '02/07/2024'", {2, 4}},
        FilterCase{"DTHRINCMOV = '01/07/2024 10:00:00'", {1}}));

TEST(DataSetFilter, BadFilterRaisesAndKeepsThePreviousOne)
{
    TClientDataSet ds("cdsMovCaixa");
    fillPayments(ds);
    // This valid filter must survive every rejected text below.
    ds.SetFilter("IDTIPOMOVIVE = 'E'");
    ds.SetFiltered(true);
    const char *bad[] = {
        "IDTIPOMOVIVE = 'E",        // unterminated text
        "IDTIPOMOVIVE =",           // missing value
        "AND ORD = 1",              // starts with a keyword
        "FOO = 1",                  // unknown field
        "(ORD = 1",                 // missing parenthesis
        "ORD = 1)",                 // stray parenthesis
        "ORD IS 1",                 // IS without NULL
        "'E'",                      // a value is not a condition
        "ORD = 1 ORD = 2",          // missing keyword
        "[ORD",                     // unterminated field name
        "ORD ! 1",                  // unknown operator
        "ORD IN ()",                // empty list
        "ORD = 1 AND",              // dangling keyword
        "ORD # 1",                  // stray character
    };
    // Each bad text must raise before it replaces the filter, so the filter text and the visible
    // rows {1, 4} stay those of the previous filter.
    for (const char *f : bad) {
        try {
            ds.SetFilter(f);
            ADD_FAILURE() << "accepted: " << f;
        } catch (const EDatabaseError &e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
        EXPECT_EQ(ds.Filter(), "IDTIPOMOVIVE = 'E'");
        EXPECT_EQ(visibleRows(ds), QList<int>({1, 4})) << f;
    }
}

TEST(DataSetFilter, ErrorNamesTheUnknownField)
{
    TClientDataSet ds;
    fillPayments(ds);
    try {
        ds.SetFilter("CDCLIENTE = '1'");
        FAIL();
    } catch (const EDatabaseError &e) {
        // The message must quote the unknown field by name.
        EXPECT_TRUE(e.Message().contains("Field 'CDCLIENTE' not found")) << e.Message().toStdString();
    }
}

TEST(DataSetFilter, DeepNestingIsRefusedNotCrashed)
{
    TClientDataSet ds;
    fillPayments(ds);
    // 5000 levels of parentheses, or of NOT below, must raise EDatabaseError instead of crashing,
    // while 20 levels are still accepted.
    const QString deep = QString("(").repeated(5000) + "ORD = 1" + QString(")").repeated(5000);
    EXPECT_THROW(ds.SetFilter(deep), EDatabaseError);
    QString nots = QString("NOT ").repeated(5000) + "ORD = 1";
    EXPECT_THROW(ds.SetFilter(nots), EDatabaseError);
    // moderate nesting still works
    ds.SetFilter(QString("(").repeated(20) + "ORD = 1" + QString(")").repeated(20));
    ds.SetFiltered(true);
    EXPECT_EQ(visibleRows(ds), QList<int>({1}));
}

TEST(DataSetFilter, FilterTextWaitsForTheDataSetToOpen)
{
    TClientDataSet ds;
    // The filter names ORD before the set has any fields; it is kept and applied once fillPayments
    // opens the set, selecting rows 4 and 5.
    ds.SetFilter("ORD > 3");
    ds.SetFiltered(true);
    fillPayments(ds);
    EXPECT_EQ(visibleRows(ds), QList<int>({4, 5}));
}

TEST(DataSetFilter, PredicateReadsTheRowUnderTestAndAndsWithText)
{
    TClientDataSet ds;
    fillPayments(ds);
    // a value with a quote can never change the filter's meaning
    const QString name = "D'Avila";
    // The predicate reads the row under test through d and compares in code, so the quote in
    // D'Avila needs no escaping; name is captured by value.
    ds.SetFilterPredicate([name](const TClientDataSet &d) {
        return d.FieldByName("NMTIPORECE").AsString() == name || d.FieldByName("ORD").AsInteger() == 1;
    });
    ds.SetFiltered(true);
    EXPECT_EQ(visibleRows(ds), QList<int>({1, 4}));
    ds.SetFilter("ORD > 1");
    // With text set as well, a row must pass both: {1, 4} combined with ORD > 1 leaves {4}.
    EXPECT_EQ(visibleRows(ds), QList<int>({4}));
    ds.SetFiltered(false);
    // Turning filtering off drops both the text and the predicate, so all five rows count again.
    EXPECT_EQ(ds.RecordCount(), 5);
}

}  // namespace
