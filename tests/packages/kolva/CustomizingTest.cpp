// The twelve customizing tables that classify points of sale on a real package database, as the server leaves their
// rows: one table of finder calls with the rows each must give. A code that no row has gives nil or an empty list, a
// code that two rows share gives one of them, keys of two and three parts need every part, skip and take page the
// list finders, the hierarchy lists come ordered by their level with repeats kept, and a code with quotes or
// wildcard characters matches only itself. The same table holds after reopening the database on the same file, and
// the rows come back through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "packages/kolva/PdvCustomizing.h"

namespace kolva::testing::customizing {
namespace {

using family::number;
using family::sorted;

using Fronts = ZYR_KOLVAFRENTE_VENTAS_CUST;
using Channels = ZYR_KOLVAHORECA_CHANNEL_CUST;
using FrontCategories = ZYR_KOLVAFRENTES_CUST;
using Reasons = ZYR_KOLVAMOTIVOS_CUST;
using Periodicities = ZYR_KOLVATEMPORALIDAD_CUST;
using SegmentValues = ZYR_KOLVACRM_SEG_ATTRIB_CUST;
using Own = ZYR_KOLVACATHIER_OWN_CUST;
using CompFormat = ZYR_KOLVACATHIER_COMP_FORMAT_CUST;
using CompMat = ZYR_KOLVACATHIER_COMP_MAT_CUST;
using Materials = ZYR_KOLVAMATERIAL_CUST;
using OrderAuth = ZYR_KOLVACRMDORD_AUTH_CUST;
using FieldAuth = ZYR_KOLVASEG_ATTRIB_AUTH_CUST;
using ListPtr = objectlayer::generated::ObjectListPtr;
using Texts = std::vector<std::u16string>;

// The surrogate keys of a list in the order it holds them; a missing list is a fault of its own (an empty result is
// an empty list, never nil).
Texts keys(const ListPtr& list) {
    // Keys are turned into texts so that a case can expect keys or attribute values with one and
    // the same type.
    Texts out;
    if (!list) {
        // A non-fatal failure, because the ASSERT macros return without a value and cannot be used
        // in a function that returns one. The empty list handed back lets the remaining cases run.
        ADD_FAILURE() << "a list finder gave nil";
        return out;
    }
    // The lists hold general objects; the cast to the common base of the generated classes gives
    // access to _pk() for rows of any of the twelve tables.
    for (int32_t i = 0; i < list->size(); ++i)
        out.push_back(number(std::dynamic_pointer_cast<ZYRGeneratedLocalEntity>(list->item(i))->_pk()));
    return out;
}
// One attribute of every row, in list order.
Texts texts(const ListPtr& list, int32_t id) {
    // Used where rows tie on the ordered column: the attribute values have one right order, the
    // keys of the tied rows do not.
    Texts out;
    // A nil list yields no texts here and reports nothing itself; it shows up when the result is
    // compared with the expected texts.
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<ZYRGeneratedLocalEntity>(list->item(i))->getAttributeString(id));
    return out;
}
// Turns a single-row finder into the same form as a list: a found row gives one key and nil gives
// none. A case that expects {} therefore expects nil.
template <typename T>
Texts key(const std::shared_ptr<T>& row) {
    return row ? Texts{number(row->surrogateKey())} : Texts{};
}
// The rows of two pages, which together must be the whole list without overlap.
Texts pages(const ListPtr& first, const ListPtr& second) {
    // Both sizes are checked because the joined result alone would not show how the rows were
    // split: an empty first page and two rows in the second would also add up to the whole list.
    EXPECT_EQ(first->size(), 1) << "take 1";
    EXPECT_EQ(second->size(), 1) << "skip 1, take 1";
    Texts out = keys(first);
    const Texts more = keys(second);
    // Overlap shows up in the comparison: for front "FA" the pages must give 11 and 15 in either
    // order, and a second page that repeated the first row would give 11 twice.
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// How a case compares: the list in its order, the list as a set, or one row that must be one of those given.
enum class Match { Ordered, Unordered, OneOf };

// One line of the table: a name for the failure message, a query, and what it must give.
struct Case {
    std::string what;
    // A function and not a result, so building the table does not touch the database. The queries
    // run when expectCases calls them, which lets the same table be used before and after
    // reopening.
    std::function<Texts()> run;
    // Surrogate keys or attribute texts, depending on the helper that run uses.
    Texts expected;
    // Most finders promise no order, so a case has to ask for Ordered or OneOf itself.
    Match match = Match::Unordered;
};

// Writes the rows straight into the local tables and holds the table of cases that two of the
// tests share.
class KolvaCustomizingTest : public KolvaFixture {
  protected:
    // The values go into the statement as SQL text, in column order and without column names. Text
    // literals bring their own quotes, and a quote inside one has to be doubled by the caller.
    void insert(const std::u16string& table, const std::u16string& values) {
        exec(u"insert into kolva_1_0_" + table + u" values (" + values + u")");
    }

    // The rows as the server sends them; keys are the last column, as in every table of the family.
    void downloadRows() {
        // Surrogate keys are unique across all twelve tables (1 to 6, then a new ten for each
        // further table), so a finder that read another table would give a key no case expects.
        // The cases refer to rows by these numbers, so changing one means changing its cases.
        insert(u"frente_ventas_cust", u"'FA','Activación',1");
        insert(u"frente_ventas_cust", u"'RC','Recuperación Cliente',2");
        // A second row with the code "RC". The finder by code may give 2 or 3, and its case
        // accepts either.
        insert(u"frente_ventas_cust", u"'RC','Recuperación (copia)',3");
        // Inside the SQL literal the doubled quote stands for one, so the stored code is '% and
        // the finder has to be asked with those two characters. Asking for % alone or for _C must
        // find nothing, although as patterns they would match this row and "RC".
        insert(u"frente_ventas_cust", u"'''%','Comillas y comodín',4");
        insert(u"horeca_channel_cust", u"'01','Cafetería',5");
        // Codes are compared as texts: "02" finds this row, while "2" finds none.
        insert(u"horeca_channel_cust", u"'02','Restaurante',6");
        // The pairs overlap in both parts: Z01 has three fronts, and RC belongs to Z01 and Z02.
        // Z02 with FA must give nil although each part exists on other rows, which shows that the
        // finder uses both.
        insert(u"frentes_cust", u"'Z01','FA',11");
        insert(u"frentes_cust", u"'Z01','RC',12");
        insert(u"frentes_cust", u"'Z01','RP',13");
        insert(u"frentes_cust", u"'Z02','RC',14");
        insert(u"frentes_cust", u"'Z03','FA',15");
        // Two reasons share the category Z01 and differ in validation. findAll must give all three
        // rows, so no validation value is filtered out.
        insert(u"motivos_cust", u"'Z01','Cambio de barril','1',21");
        insert(u"motivos_cust", u"'Z01','Grifo nuevo','2',22");
        insert(u"motivos_cust", u"'Z02','Retirada','2',23");
        insert(u"temporalidad_cust", u"'A','Anual',31");
        insert(u"temporalidad_cust", u"'E','Estacional',32");
        // The code "02" exists for ZGC_TIPOESTAB but not for ZGC_SGNIVELIMG, so asking for it
        // under the latter must give nil.
        insert(u"crm_seg_attrib_cust", u"'ZGC_TIPOESTAB','01','Bar',41");
        insert(u"crm_seg_attrib_cust", u"'ZGC_TIPOESTAB','02','Restaurante',42");
        insert(u"crm_seg_attrib_cust", u"'ZGC_SGNIVELIMG','01','Alta',43");
        // Inserted out of alphabetical order, so a list in table order fails the ordered cases.
        // getContainers must give Barril twice, Botella three times and Lata once; skip 2, take 3
        // is then exactly the three Botella rows.
        insert(u"cathier_own_cust", u"'Botella','Lager','Aurora','1/3','C0001','CT02','SG01','MK01',51");
        insert(u"cathier_own_cust", u"'Barril','Lager','Aurora','30 L','C0002','CT01','SG01','MK01',52");
        insert(u"cathier_own_cust", u"'Lata','Especial','Brisa','33 cl','C0003','CT03','SG02','MK02',53");
        // With row 52 this makes two segments for Barril. Ordered by segment, Especial comes
        // before Lager, so getSegments must give 54 and then 52, the reverse of their keys.
        insert(u"cathier_own_cust", u"'Barril','Especial','Marea','30 L','C0004','CT01','SG02','MK03',54");
        insert(u"cathier_own_cust", u"'Botella','Lager','Roble','1/3','C0005','CT02','SG01','MK04',55");
        // The second format of Botella, Lager, Aurora: getFormats gives 51 ("1/3") and then 56
        // ("33 cl"), and skip 1, take 1 leaves 56. It also makes MK01 a code of three rows, 51, 52
        // and 56, any of which findByMarkId may return.
        insert(u"cathier_own_cust", u"'Botella','Lager','Aurora','33 cl','C0006','CT02','SG01','MK01',56");
        // Competencia B comes first in the table but must come last in getContainers, which keeps
        // Competencia A twice because it has two formats.
        insert(u"cathier_comp_format_cust", u"'Competencia B','Botella 1/3','K0001',61");
        insert(u"cathier_comp_format_cust", u"'Competencia A','Barril 30 L','K0002',62");
        insert(u"cathier_comp_format_cust", u"'Competencia A','Lata 33 cl','K0003',63");
        // Again against the alphabet: the brands of Lager must come as 72 (Competencia A) and then
        // 71 (Competencia B).
        insert(u"cathier_comp_mat_cust", u"'Lager','Competencia B','M0001',71");
        insert(u"cathier_comp_mat_cust", u"'Lager','Competencia A','M0002',72");
        insert(u"cathier_comp_mat_cust", u"'Especial','Competencia A','M0003',73");
        // Two materials share the format C0001 and must both be listed. C0006 exists in the own
        // hierarchy but has no material, so its list is empty and not nil.
        insert(u"material_cust", u"'100001','Aurora 1/3 caja','CJ','Caja','C0001',81");
        insert(u"material_cust", u"'100002','Aurora 1/3 pack','PK','Pack','C0001',82");
        insert(u"material_cust", u"'100003','Marea barril','BAR','Barril','C0004',83");
        // Repeats the product code of row 83. By product either row will do; by format C0004 both
        // must come, one on each of two pages.
        insert(u"material_cust", u"'100003','Marea barril (copia)','BAR','Barril','C0004',84");
        insert(u"crmdord_auth_cust", u"'ZIB1','Z01','02','01',91");
        insert(u"crmdord_auth_cust", u"'ZIB1','Z02','01','02',92");
        // Z03 is the one category of ZIB2, so ZIB2 with Z01 must give nil although both codes are
        // in the table.
        insert(u"crmdord_auth_cust", u"'ZIB2','Z03','02','02',93");
        // Each of the three key parts repeats in other rows. ZGC_TIPOESTAB with RC exists for
        // ZBUP03 and not for ZGEACT, so a finder that ignored the third part would wrongly return
        // this row.
        insert(u"seg_attrib_auth_cust", u"'ZGC_TIPOESTAB','RC','ZBUP03','02',101");
        insert(u"seg_attrib_auth_cust", u"'ZGC_TIPOESTAB','FA','ZBUP03','02',102");
        insert(u"seg_attrib_auth_cust", u"'ZGC_TIPOESTAB','RP','ZGEACT','01',103");
        // The blank before the 2 is part of the stored value, and a later check expects it back
        // unchanged.
        insert(u"seg_attrib_auth_cust", u"'ZGC_SGNIVELIMG','RC','ZBUP03',' 2',104");
        // ZGC_OPB exists with ZGEACT for RC alone; asking for it with FA must give nil. For ZGEACT
        // the two pages together must be 103 and this row.
        insert(u"seg_attrib_auth_cust", u"'ZGC_OPB','RC','ZGEACT','02',105");
    }

    // Static, and its queries capture nothing: the finders find the open database by themselves,
    // so the same table serves any database that holds the rows of downloadRows.
    static std::vector<Case> cases() {
        // Ordered cases compare keys where the ordered column has no ties and texts where it has.
        // Taking 0 rows means no limit: skip 0, take 0 must give all six own rows and both
        // materials of C0001.
        return {
            // Sales fronts and channels.
            {"fronts findAll", [] { return keys(Fronts::findAll()); }, {u"1", u"2", u"3", u"4"}},
            {"front by code", [] { return key(Fronts::findByPrimaryKey(u"FA")); }, {u"1"}},
            {"front by a shared code", [] { return key(Fronts::findByPrimaryKey(u"RC")); }, {u"2", u"3"}, Match::OneOf},
            {"front by a missing code", [] { return key(Fronts::findByPrimaryKey(u"XX")); }, {}},
            {"front by a code of a quote and a wildcard", [] { return key(Fronts::findByPrimaryKey(u"'%")); }, {u"4"}},
            {"front by a wildcard alone", [] { return key(Fronts::findByPrimaryKey(u"%")); }, {}},
            {"front by a one-character wildcard", [] { return key(Fronts::findByPrimaryKey(u"_C")); }, {}},
            {"channels findAll", [] { return keys(Channels::findAll()); }, {u"5", u"6"}},
            {"channel by code", [] { return key(Channels::findByPrimaryKey(u"02")); }, {u"6"}},
            {"channel by a missing code", [] { return key(Channels::findByPrimaryKey(u"2")); }, {}},
            // Reason categories per sales front.
            {"front categories findAll", [] { return keys(FrontCategories::findAll()); },
             {u"11", u"12", u"13", u"14", u"15"}},
            {"by a category of three fronts", [] { return keys(FrontCategories::findByCATEGORY(u"Z01")); },
             {u"11", u"12", u"13"}},
            {"by a missing category", [] { return keys(FrontCategories::findByCATEGORY(u"Z09")); }, {}},
            {"by front", [] { return keys(FrontCategories::findByFRENTE(u"RC")); }, {u"12", u"14"}},
            {"by front, the first and the second page",
             [] { return pages(FrontCategories::findByFRENTE(u"FA", 0, 1), FrontCategories::findByFRENTE(u"FA", 1, 1)); },
             {u"11", u"15"}},
            {"by both parts", [] { return key(FrontCategories::findByPrimaryKey(u"Z02", u"RC")); }, {u"14"}},
            {"by a category that exists only for other fronts",
             [] { return key(FrontCategories::findByPrimaryKey(u"Z02", u"FA")); }, {}},
            {"by a front that exists only for other categories",
             [] { return key(FrontCategories::findByPrimaryKey(u"Z03", u"RP")); }, {}},
            // Reasons and periodicities.
            {"reasons findAll, whatever their validation", [] { return keys(Reasons::findAll()); },
             {u"21", u"22", u"23"}},
            {"reason by a category two reasons share", [] { return key(Reasons::findByPrimaryKey(u"Z01")); },
             {u"21", u"22"}, Match::OneOf},
            {"reason by a missing category", [] { return key(Reasons::findByPrimaryKey(u"Z09")); }, {}},
            {"periodicities findAll", [] { return keys(Periodicities::findAll()); }, {u"31", u"32"}},
            {"periodicity by code", [] { return key(Periodicities::findByPrimaryKey(u"E")); }, {u"32"}},
            {"periodicity by a missing code", [] { return key(Periodicities::findByPrimaryKey(u"X")); }, {}},
            // Segmentation values.
            {"values findAll (not in the metadata)", [] { return keys(SegmentValues::findAll()); },
             {u"41", u"42", u"43"}},
            {"values of one attribute", [] { return keys(SegmentValues::findBySEG_NAME(u"ZGC_TIPOESTAB")); },
             {u"41", u"42"}},
            {"values of an attribute without rows", [] { return keys(SegmentValues::findBySEG_NAME(u"ZGC_ZONA")); },
             {}},
            {"value by name and code", [] { return key(SegmentValues::findByPrimaryKey(u"ZGC_TIPOESTAB", u"02")); },
             {u"42"}},
            {"a code of another attribute", [] { return key(SegmentValues::findByPrimaryKey(u"ZGC_SGNIVELIMG", u"02")); },
             {}},
            {"a wildcard code", [] { return key(SegmentValues::findByPrimaryKey(u"ZGC_TIPOESTAB", u"%")); }, {}},
            // The own hierarchy: levels ordered by their column only, repeats kept.
            {"own containers", [] { return texts(Own::getContainers(), Own::kIdCONTAINER); },
             {u"Barril", u"Barril", u"Botella", u"Botella", u"Botella", u"Lata"}, Match::Ordered},
            {"own containers, skip 0 take 0", [] { return keys(Own::getContainers(0, 0)); },
             {u"51", u"52", u"53", u"54", u"55", u"56"}},
            {"own containers, skip 2 take 3", [] { return texts(Own::getContainers(2, 3), Own::kIdCONTAINER); },
             {u"Botella", u"Botella", u"Botella"}, Match::Ordered},
            {"own segments of a container", [] { return keys(Own::getSegments(u"Barril")); }, {u"54", u"52"},
             Match::Ordered},
            {"own marks of a container and segment",
             [] { return texts(Own::getMarks(u"Botella", u"Lager"), Own::kIdMARK); }, {u"Aurora", u"Aurora", u"Roble"},
             Match::Ordered},
            {"own formats of a brand", [] { return keys(Own::getFormats(u"Botella", u"Lager", u"Aurora")); },
             {u"51", u"56"}, Match::Ordered},
            {"own formats of a brand, skip 1 take 1",
             [] { return keys(Own::getFormats(u"Botella", u"Lager", u"Aurora", 1, 1)); }, {u"56"}, Match::Ordered},
            {"own category of four texts", [] { return key(Own::getCategoryId(u"Botella", u"Lager", u"Aurora", u"33 cl")); },
             {u"56"}},
            {"own texts that exist only on different rows",
             [] { return key(Own::getCategoryId(u"Lata", u"Lager", u"Aurora", u"1/3")); }, {}},
            {"own by category code", [] { return key(Own::findByPrimaryKey(u"C0004")); }, {u"54"}},
            {"own by brand code", [] { return key(Own::findByMarkId(u"MK03")); }, {u"54"}},
            {"own by a brand code of three formats", [] { return key(Own::findByMarkId(u"MK01")); },
             {u"51", u"52", u"56"}, Match::OneOf},
            {"own by a missing brand code", [] { return key(Own::findByMarkId(u"MK09")); }, {}},
            {"own by container code", [] { return key(Own::findByContainerId(u"CT03")); }, {u"53"}},
            {"own by segment code", [] { return key(Own::findBySegmentId(u"SG02")); }, {u"53", u"54"}, Match::OneOf},
            // The competitor hierarchies.
            {"competitor containers", [] { return texts(CompFormat::getContainers(), CompFormat::kIdCONTAINER); },
             {u"Competencia A", u"Competencia A", u"Competencia B"}, Match::Ordered},
            {"competitor formats of a container", [] { return keys(CompFormat::getFormats(u"Competencia A")); },
             {u"62", u"63"}, Match::Ordered},
            {"competitor format row", [] { return key(CompFormat::getCategoryId(u"Competencia A", u"Lata 33 cl")); },
             {u"63"}},
            {"competitor format of another container",
             [] { return key(CompFormat::getCategoryId(u"Competencia B", u"Lata 33 cl")); }, {}},
            {"competitor format by code", [] { return key(CompFormat::findByPrimaryKey(u"K0001")); }, {u"61"}},
            {"competitor segments", [] { return texts(CompMat::getSegments(), CompMat::kIdSEGMENT); },
             {u"Especial", u"Lager", u"Lager"}, Match::Ordered},
            {"competitor brands of a segment", [] { return keys(CompMat::getMarks(u"Lager")); }, {u"72", u"71"},
             Match::Ordered},
            {"competitor brand row", [] { return key(CompMat::getCategoryId(u"Especial", u"Competencia A")); },
             {u"73"}},
            {"competitor brand by code", [] { return key(CompMat::findByPrimaryKey(u"M0002")); }, {u"72"}},
            // Materials.
            {"materials findAll (not in the metadata)", [] { return keys(Materials::findAll()); },
             {u"81", u"82", u"83", u"84"}},
            {"material by code", [] { return key(Materials::findByProductId(u"100001")); }, {u"81"}},
            {"material by a shared code", [] { return key(Materials::findByProductId(u"100003")); }, {u"83", u"84"},
             Match::OneOf},
            {"material by a missing code", [] { return key(Materials::findByProductId(u"999999")); }, {}},
            {"materials of a format", [] { return keys(Materials::findByCategoryId(u"C0001")); }, {u"81", u"82"}},
            {"materials of a format without any", [] { return keys(Materials::findByCategoryId(u"C0006")); }, {}},
            {"materials of a format, skip 0 take 0", [] { return keys(Materials::findByCategoryId(u"C0001", 0, 0)); },
             {u"81", u"82"}},
            {"materials of a format, two pages",
             [] { return pages(Materials::findByCategoryId(u"C0004", 0, 1), Materials::findByCategoryId(u"C0004", 1, 1)); },
             {u"83", u"84"}},
            // Authorisations.
            {"order authorisations findAll (not in the metadata)", [] { return keys(OrderAuth::findAll()); },
             {u"91", u"92", u"93"}},
            {"order authorisation by both parts", [] { return key(OrderAuth::findByPrimaryKey(u"ZIB1", u"Z02")); },
             {u"92"}},
            {"a transaction type that exists only with other categories",
             [] { return key(OrderAuth::findByPrimaryKey(u"ZIB2", u"Z01")); }, {}},
            {"field authorisations findAll", [] { return keys(FieldAuth::findAll()); },
             {u"101", u"102", u"103", u"104", u"105"}},
            {"by a field of three fronts", [] { return keys(FieldAuth::findByCARACTERISTICA(u"ZGC_TIPOESTAB")); },
             {u"101", u"102", u"103"}},
            {"by a field without rows", [] { return keys(FieldAuth::findByCARACTERISTICA(u"ZGC_ZONA")); }, {}},
            {"by sales front", [] { return keys(FieldAuth::findByFRENTE(u"RC")); }, {u"101", u"104", u"105"}},
            {"by relationship type, two pages",
             [] { return pages(FieldAuth::findByRLTYP(u"ZGEACT", 0, 1), FieldAuth::findByRLTYP(u"ZGEACT", 1, 1)); },
             {u"103", u"105"}},
            {"by all three parts",
             [] { return key(FieldAuth::findByPrimaryKey(u"ZGC_TIPOESTAB", u"RC", u"ZBUP03")); }, {u"101"}},
            {"a field and front that exist only for another relationship type",
             [] { return key(FieldAuth::findByPrimaryKey(u"ZGC_TIPOESTAB", u"RC", u"ZGEACT")); }, {}},
            {"a field and type that exist only for another front",
             [] { return key(FieldAuth::findByPrimaryKey(u"ZGC_OPB", u"FA", u"ZGEACT")); }, {}},
        };
    }

    // Returns void because the ASSERT below leaves the function with a plain return. The rows of
    // downloadRows must be in place before it is called.
    static void expectCases() {
        for (const Case& c : cases()) {
            const Texts got = c.run();
            switch (c.match) {
                case Match::Ordered:
                    EXPECT_EQ(got, c.expected) << c.what;
                    break;
                case Match::Unordered:
                    // Both sides are sorted, so the order in which a finder returns its rows plays
                    // no part.
                    EXPECT_EQ(sorted(got), sorted(c.expected)) << c.what;
                    break;
                case Match::OneOf:
                    // Fatal, because got[0] is read next and nil would have given an empty list.
                    // For front "RC" the result must be one key, and that key 2 or 3.
                    ASSERT_EQ(got.size(), 1u) << c.what;
                    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), got[0]), c.expected.end())
                        << c.what << ": " << platform::utf16ToUtf8(got[0]).value_or("?");
                    break;
            }
        }
    }
};

// Does not call downloadRows, so the tables exist but are empty. One list finder of each of the
// twelve classes is asked, then three finders that return a single row.
TEST_F(KolvaCustomizingTest, BeforeTheFirstSynchronisationEveryFinderGivesNilOrAnEmptyList) {
    for (const ListPtr& list : {Fronts::findAll(), Channels::findAll(), FrontCategories::findAll(), Reasons::findAll(),
                                Periodicities::findAll(), SegmentValues::findBySEG_NAME(u"ZGC_TIPOESTAB"),
                                Own::getContainers(), CompFormat::getContainers(), CompMat::getSegments(),
                                Materials::findByCategoryId(u"C0001"), OrderAuth::findAll(), FieldAuth::findAll()}) {
        // Separates the two outcomes: an empty result has to be a list of size 0, and nil stops
        // the test before the size is read.
        ASSERT_TRUE(list);
        EXPECT_EQ(list->size(), 0);
    }
    // These codes belong to rows 52, 101 and 91 of downloadRows, so nil here comes from the empty
    // tables and not from codes that would find nothing anyway.
    EXPECT_EQ(Own::getCategoryId(u"Barril", u"Lager", u"Aurora", u"30 L"), nullptr);
    EXPECT_EQ(FieldAuth::findByPrimaryKey(u"ZGC_TIPOESTAB", u"RC", u"ZBUP03"), nullptr);
    EXPECT_EQ(OrderAuth::findByPrimaryKey(u"ZIB1", u"Z01"), nullptr);
}

// The cases identify rows mainly by key; the checks after them read the attributes, so that a
// value taken from the wrong column is noticed as well.
TEST_F(KolvaCustomizingTest, EveryFinderGivesTheRowsItsConditionNames) {
    downloadRows();
    expectCases();

    // What a found row carries, column by column.
    const auto front = Fronts::findByPrimaryKey(u"FA");
    ASSERT_TRUE(front);
    EXPECT_EQ(front->FRENTE_DESC(), u"Activación");
    const auto own = Own::findByPrimaryKey(u"C0004");
    ASSERT_TRUE(own);
    // The eight values of row 54 all differ from one another, so two exchanged columns cannot go
    // unnoticed.
    EXPECT_EQ((Texts{own->CONTAINER(), own->SEGMENT(), own->MARK(), own->CAT_FORMAT(), own->CATEGORY_ID(),
                     own->CONTAINER_ID(), own->SEGMENT_ID(), own->MARK_ID()}),
              (Texts{u"Barril", u"Especial", u"Marea", u"30 L", u"C0004", u"CT01", u"SG02", u"MK03"}));
    const auto auth = FieldAuth::findByPrimaryKey(u"ZGC_SGNIVELIMG", u"RC", u"ZBUP03");
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->AUTORIZACION(), u" 2") << "stored as it came, the leading blank kept";
    // Row 82. Its code belongs to one material, unlike 100003, so the values to expect are
    // certain.
    const auto material = Materials::findByProductId(u"100002");
    ASSERT_TRUE(material);
    EXPECT_EQ((Texts{material->PRODUCT_DESC(), material->UMEASURE(), material->UMEASURE_DESC(), material->CATEGORY_ID()}),
              (Texts{u"Aurora 1/3 pack", u"PK", u"Pack", u"C0001"}));
    // Fetched by surrogate key and not by category; 23 is the reason of Z02.
    const auto reason = Reasons::find(23);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->VALIDACION_BI(), u"2");
    // Loading a row and reading its attributes must not mark it as changed.
    EXPECT_FALSE(reason->isDirty());
}

TEST_F(KolvaCustomizingTest, TheRowsSurviveReopeningAndComeBackThroughJsonLists) {
    downloadRows();
    // Kept in a variable so that the result lives until the end of the test. No rows are inserted
    // again: what the finders give from here on was read from the file.
    const auto reopened = family::reopenFile(*db_);
    expectCases();

    // info is a reference to the description that the class's info() returns, and texts holds the
    // ids of the attributes to compare after the round trip.
    struct Json {
        const ZYRGeneratedClass& info;
        std::vector<int32_t> texts;
    };
    // Six of the twelve classes, with values that JSON could spoil: the front code '%, formats
    // such as "1/3", accented descriptions and the authorisation with its leading blank.
    const Json lists[] = {
        {Fronts::info(), {Fronts::kIdFRENTE_COD, Fronts::kIdFRENTE_DESC}},
        {FrontCategories::info(), {FrontCategories::kIdCATEGORY, FrontCategories::kIdFRENTE}},
        {Reasons::info(), {Reasons::kIdCATEGORY, Reasons::kIdDESCRIPTION, Reasons::kIdVALIDACION_BI}},
        {Own::info(), {Own::kIdCONTAINER, Own::kIdCAT_FORMAT, Own::kIdMARK_ID}},
        {Materials::info(), {Materials::kIdPRODUCT_ID, Materials::kIdUMEASURE_DESC}},
        {FieldAuth::info(), {FieldAuth::kIdCARACTERISTICA, FieldAuth::kIdRLTYP, FieldAuth::kIdAUTORIZACION}},
    };
    for (const Json& each : lists) {
        const std::string what = platform::utf16ToUtf8(std::u16string(each.info.className)).value_or("?");
        // The general findAll works from the class description, so one loop can serve all six
        // classes, including Own, whose cases use no findAll of its own.
        const auto rows = objectlayer::generated::findAll(each.info, 0, objectlayer::kGeneratedTakeAll);
        const auto json = objectlayer::generated::toJSONList(each.info, rows);
        // Sizes are checked after each direction, so a lost row is reported at the step that lost
        // it.
        ASSERT_EQ(json->size(), rows->size()) << what;
        const auto back = objectlayer::generated::fromJSONList(each.info, json);
        ASSERT_EQ(back->size(), rows->size()) << what;
        // Compared without sorting: the rows must come back with their surrogate keys and in the
        // order they had before.
        EXPECT_EQ(keys(back), keys(rows)) << what;
        // Compares the attributes listed above, column by column; the message gives the class and
        // the attribute id, since the loop itself would not tell them apart.
        for (int32_t id : each.texts)
            EXPECT_EQ(texts(back, id), texts(rows, id)) << what << " attribute " << id;
    }
}

}  // namespace
}  // namespace kolva::testing::customizing
