/*
 * Builds the empty client datasets that carry a finished sale from the screens to the sale writer,
 * and fills their rows. Each Define function appends its packet's fields to a field list in a
 * fixed order. Sold and cancelled items share the same 35 leading fields. open clears a set,
 * applies one Define function and creates the set empty, and the Cria functions bind each Define
 * to it. AddRow and AddFamiliaSaldo then fill rows, and PacoteVazio returns the bytes of a packet
 * with no rows.
 */
#include "common/SalePackets.h"

#include "platform/ClientDataSet.h"

#include <cmath>

namespace SalePackets {

namespace {

// One field entry: name, type and size. The size matters for the text types; every numeric and
// date entry here passes 0.
struct TDef
{
    const char *name;
    TFieldType type;
    int size;
};

// Fields are added in list order, and that order is the column order of the packet.
void add(TFieldDefs &defs, std::initializer_list<TDef> list)
{
    for (const TDef &d : list)
        defs.Add(QString::fromLatin1(d.name), d.type, d.size);
}

// Fields 1 to 35 of the sold items, shared with the cancelled items.
void addItemHead(TFieldDefs &defs)
{
    // These 35 fields come first in both the sold and the cancelled layouts, so they keep the same
    // positions in both packets.
    add(defs, {
        {"CDFILIAL", ftString, 4},        {"NRVENDAREST", ftString, 10},
        {"NRCOMANDA", ftString, 10},      {"CDPRODUTO", ftString, 10},
        {"IDPRODIMPFIS", ftString, 1},    {"NRPRODCOMVEN", ftString, 6},
        {"QTPRODCOMVEN", ftFloat, 0},     {"VRPRECCOMVEN", ftFloat, 0},
        {"IDSTPRCOMVEN", ftString, 1},    {"VRDESCCOMVEN", ftFloat, 0},
        {"NRLUGARMESA", ftString, 3},     {"CDGRPOCOR", ftString, 2},
        {"CDOCORR", ftString, 2},         {"NRMESAORIG", ftString, 4},
        {"CDLOJAORIG", ftString, 10},     {"CDARVPROD", ftString, 20},
        {"NMPRODUTO", ftString, 50},      {"CDVENDEDOR", ftString, 4},
        {"DTHRABERMESA", ftDateTime, 0},  {"DTHRFECHMESA", ftDateTime, 0},
        {"VRDESCOMANDA", ftFloat, 0},     {"NRCUPOMFIS", ftFixedChar, 10},
        {"CDOPERADOR", ftString, 12},     {"CDLOJA", ftString, 10},
        {"IDTPIMPOSFIS", ftString, 1},    {"CDIMPOSTO", ftString, 2},
        {"IDTPFORPGVEN", ftFixedChar, 1}, {"CDEMPRESA", ftString, 2},
        {"VRTXSERVICO", ftFloat, 0},      {"VRCONSUMAMIN", ftFloat, 0},
        {"VRPEALIMPFIS", ftString, 100},  {"CDLOJAIT", ftString, 10},
        {"IDCONFIGPROD", ftString, 10},   {"NMOPERADOR", ftString, 50},
        {"NMLOJA", ftString, 50},
    });
}

void open(TClientDataSet &cds, void (*define)(TFieldDefs &))
{
    // The set is closed and its field list cleared first. Calling a Cria function again on a used
    // set then replaces its fields instead of appending a second copy after the old ones.
    cds.Close();
    cds.FieldDefs().Clear();
    define(cds.FieldDefs());
    // Creating the set from the fresh list leaves it open with no rows.
    cds.CreateDataSet();
}

}  // namespace

void DefineVenda(TFieldDefs &defs)
{
    addItemHead(defs);
    // The sold-only fields follow the shared head, ending with the people count.
    add(defs, {
        {"DTABERCAIX", ftDate, 0},        {"VRACRCOMANDA", ftFloat, 0},
        {"CDFAMILISALD", ftString, 3},    {"CDSERVFILI", ftString, 5},
        {"NMCONSVEND", ftString, 50},     {"NRINSCRCONS", ftString, 20},
        {"SGUNIDADE", ftString, 10},      {"NRSEQ", ftString, 3},
        {"VRUNITVENDCL", ftFloat, 0},     {"ACRESITEM", ftFloat, 0},
        {"CDPRODPROMOCAO", ftString, 20}, {"NRCONTCUPOMFISC", ftString, 10},
        {"CDORDALIQIMPR", ftString, 5},   {"VRALIQIMPR", ftFloat, 0},
        {"DSENDEVENDA", ftString, 60},    {"NRSUBSERIEVND", ftString, 50},
        {"NRORDEMVND", ftString, 50},     {"NRSERIEVND", ftString, 50},
        // People on the tab; read once per distinct tab of table and tab sales.
        {"NRPESMESAVEN", ftString, 3},
    });
}

void DefineMovCaixa(TFieldDefs &defs)
{
    add(defs, {
        {"CDFILIAL", ftString, 4},         {"NRSEQUMOVI", ftString, 10},
        {"IDTIPOMOVIVE", ftString, 1},     {"DSMOVIVEND", ftString, 250},
        {"NRSEQVENDA", ftString, 10},      {"CDTIPORECE", ftString, 3},
        {"DTHRINCMOV", ftDateTime, 0},     {"DTDEPCHEQUE", ftDateTime, 0},
        {"NRCONTRAVALE", ftString, 10},    {"CDTIPOTROCO", ftString, 3},
        {"VRMOVIVEND", ftFloat, 0},        {"NMTIPORECE", ftString, 40},
        {"NRORDTROCO", ftString, 3},       {"CDCLIENTE", ftString, 21},
        {"CDCONSUMIDOR", ftString, 21},    {"DTMOVIMCAIXA", ftDate, 0},
        {"VRMOVIVEOUT", ftFloat, 0},       {"VRCOTINDOUT", ftFloat, 0},
        {"CDAGECHEQVEN", ftString, 5},     {"CDBANCHEQVEN", ftString, 3},
        {"CDCNTCHEQVEN", ftString, 16},    {"DTDEPCHEQVEN", ftDateTime, 0},
        {"NRCHEQUEVEND", ftString, 6},     {"DSIMPFISCAL", ftString, 50},
        {"IDTIPORECE", ftString, 1},       {"CDFPIMPFIS", ftString, 10},
        {"NRCARTBANCO", ftString, 10},     {"CDBANCARTCR", ftString, 10},
        {"CDTIPORECEORIG", ftString, 3},   {"CDCCUSCLIE", ftString, 10},
        {"CDNSUHOSTTEF", ftString, 50},
    });
}

void DefineVendaCancelada(TFieldDefs &defs)
{
    addItemHead(defs);
    // The cancelled tail differs from the sold one. It has no opening day or tab surcharge, uses
    // VRUNITVENCLC and the VRALIQIMPRIC / CDORDALIQIMPRIC tax pair, and gives NRINSCRCONS a size
    // of 25.
    add(defs, {
        {"CDSERVFILI", ftString, 5},        {"NMCONSVEND", ftString, 50},
        {"NRINSCRCONS", ftString, 25},      {"VRUNITVENCLC", ftFloat, 0},
        {"CDPRODPROMOCAO", ftString, 20},   {"NRCONTCUPOMFISC", ftString, 10},
        {"VRALIQIMPRIC", ftFloat, 0},       {"CDORDALIQIMPRIC", ftString, 5},
        {"DSENDEVENDA", ftString, 60},      {"NRSUBSERIEVND", ftString, 50},
        {"NRORDEMVND", ftString, 50},       {"NRSERIEVND", ftString, 50},
    });
}

void DefineFamiliaSaldo(TFieldDefs &defs)
{
    // One code and one amount; AddFamiliaSaldo keeps one row per code.
    add(defs, {{"CDFAMILISALD", ftString, 3}, {"VRSALDCONFAM", ftFloat, 0}});
}

void DefineEmprestimoFam(TFieldDefs &defs)
{
    add(defs, {
        {"CDCLIENTE", ftString, 21},     {"CDCONSUMIDOR", ftString, 21},
        {"CDFAMILISALD", ftString, 3},   {"DTMOVEXTCONS", ftDateTime, 0},
        {"NRSEQMOVEXT", ftString, 3},    {"CDTIPORECE", ftString, 3},
        {"IDTPMOVEXT", ftString, 1},     {"DSOPEEXTCONS", ftString, 30},
        {"VRMOVEXTCONS", ftFloat, 0},    {"VRSALDCONEXT", ftFloat, 0},
        {"CDFILIAL", ftString, 4},       {"CDCAIXA", ftString, 3},
        {"NRSEQVENDA", ftString, 10},    {"DTABERCAIX", ftDateTime, 0},
    });
}

void DefineItPromoComb(TFieldDefs &defs)
{
    add(defs, {
        {"CDPRODUTO", ftString, 10},     {"NMPRODUTO", ftString, 50},
        {"CDARVPROD", ftString, 20},     {"CDFILIAL", ftString, 4},
        {"NRSEQ", ftString, 3},          {"CDGRUPROMOC", ftString, 10},
        {"CDPRODVENDA", ftString, 10},   {"VRUNVENDAEST", ftFloat, 0},
        {"VRPRECOCLIE", ftFloat, 0},     {"CDFAMILISALD", ftString, 3},
        {"IDPESAPROD", ftString, 1},     {"SGUNIDADE", ftString, 10},
        {"QTTARAPROD", ftFloat, 0},      {"VRACRESCIMO", ftFloat, 0},
        {"VRDESCONTO", ftFloat, 0},      {"QTPRODVEND", ftFloat, 0},
        {"VRDESITVENDAEST", ftFloat, 0},
    });
}

void DefineItComandaEst(TFieldDefs &defs)
{
    add(defs, {
        {"CDFILIAL", ftString, 4},       {"CDPRODUTO", ftString, 10},
        {"QTPROCOMEST", ftFloat, 0},     {"NRPRODCOMVEN", ftString, 6},
        {"VRPRECCOMEST", ftFloat, 0},    {"NRCOMANDA", ftString, 10},
        {"VRDESITCOMEST", ftFloat, 0},
    });
}

// Each Cria function reopens the given set in its packet's layout, dropping its old rows and
// fields.
void CriaVenda(TClientDataSet &cds) { open(cds, DefineVenda); }
void CriaMovCaixa(TClientDataSet &cds) { open(cds, DefineMovCaixa); }
void CriaVendaCancelada(TClientDataSet &cds) { open(cds, DefineVendaCancelada); }
void CriaFamiliaSaldo(TClientDataSet &cds) { open(cds, DefineFamiliaSaldo); }
void CriaEmprestimoFam(TClientDataSet &cds) { open(cds, DefineEmprestimoFam); }
void CriaItPromoComb(TClientDataSet &cds) { open(cds, DefineItPromoComb); }
void CriaItComandaEst(TClientDataSet &cds) { open(cds, DefineItComandaEst); }

void AddRow(TClientDataSet &cds, const TValores &values)
{
    // A row is appended first, then every given value is set on it by field name, in list order.
    cds.Append();
    try {
        for (const auto &v : values)
            cds.FieldByName(v.first).SetValue(v.second);
        cds.Post();
    } catch (...) {
        // On any failure the pending row is cancelled and the same exception is rethrown, so no
        // half-filled row is posted.
        cds.Cancel();
        throw;
    }
}

void AddFamiliaSaldo(TClientDataSet &cds, const QString &familia, double valor)
{
    // Locate makes the family's row current when it exists, so the merge below edits or deletes
    // that row.
    if (cds.Locate(QStringLiteral("CDFAMILISALD"), familia)) {
        const double total = cds.FieldByName(QStringLiteral("VRSALDCONFAM")).AsFloat() + valor;
        // Amounts are cents: a total within half a cent of zero is zero.
        if (std::fabs(total) < 0.005) {
            // Example: a stored 0.30 plus -0.30 gives 0, which is under half a cent, so the row is
            // removed instead of kept at zero.
            cds.Delete();
            return;
        }
        cds.Edit();
        cds.FieldByName(QStringLiteral("VRSALDCONFAM")).SetAsFloat(total);
        cds.Post();
    } else if (std::fabs(valor) >= 0.005) {
        // A new family gets a row only when its amount is at least half a cent away from zero;
        // smaller amounts add nothing.
        AddRow(cds, {{QStringLiteral("CDFAMILISALD"), familia},
                     {QStringLiteral("VRSALDCONFAM"), valor}});
    }
}

QByteArray PacoteVazio(void (*cria)(TClientDataSet &))
{
    // A throwaway set: the Cria function gives it the layout, and Data returns the packet bytes
    // with no rows.
    TClientDataSet cds;
    cria(cds);
    return cds.Data();
}

}  // namespace SalePackets
