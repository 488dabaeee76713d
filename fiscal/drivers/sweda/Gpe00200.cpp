/*
 * Stubs for every Sweda operation the fiscal facade calls. Each body passes its own name to
 * NaoPronto, which writes an error line to the fiscal log, and then returns the family's "not
 * ready" answer: false, an empty QString or an invalid QDateTime. Void operations only log. No
 * body reads its arguments or writes an output parameter, so callers see whatever they passed in.
 * Because no call keeps state, they can run in any order.
 */
#include "fiscal/drivers/sweda/Gpe00200.h"

#include "fiscal/Gpe00000.h"

namespace {

// Kept in the anonymous namespace so only this file can call it. It returns 0 so that each stub
// can put it on the left of a comma expression, which logs before the stub's own return value is
// produced.
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

bool Cancela_UltimoItem_Sweda()
{
    // The comma operator evaluates NaoPronto first and throws its 0 away, so the function returns
    // the literal on the right; every bool stub below uses the same pattern.
    return NaoPronto("Cancela_UltimoItem_Sweda"), false;
}

bool AbrePorta_Sweda(const QString &)
{
    return NaoPronto("AbrePorta_Sweda"), false;
}

bool FechaPorta_Sweda()
{
    return NaoPronto("FechaPorta_Sweda"), false;
}

void StopImpFis_Sweda()
{
    // Void stubs have nothing to return; the log line is their only effect.
    NaoPronto("StopImpFis_Sweda");
}

void CarregaRec_Sweda(TClientDataSet *)
{
    NaoPronto("CarregaRec_Sweda");
}

void CarregaTot_Sweda()
{
    NaoPronto("CarregaTot_Sweda");
}

void CarregaAliq_Sweda()
{
    NaoPronto("CarregaAliq_Sweda");
}

// The int & parameter is never written, so a caller that reads it afterwards gets the value it
// held before the call.
bool AbreCupom_Sweda(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("AbreCupom_Sweda"), false;
}

bool VendaItem_Sweda(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool)
{
    return NaoPronto("VendaItem_Sweda"), false;
}

bool Leitura_X_Sweda()
{
    return NaoPronto("Leitura_X_Sweda"), false;
}

bool Reducao_Z_Sweda()
{
    return NaoPronto("Reducao_Z_Sweda"), false;
}

bool Memoria_Fiscal_Data_Sweda(const QString &, const QString &)
{
    return NaoPronto("Memoria_Fiscal_Data_Sweda"), false;
}

bool Memoria_Fiscal_RedZ_Sweda(const QString &, const QString &)
{
    return NaoPronto("Memoria_Fiscal_RedZ_Sweda"), false;
}

bool Totaliza_NFiscal_Sweda(const QString &, const QString &)
{
    return NaoPronto("Totaliza_NFiscal_Sweda"), false;
}

bool Cancela_ItGenerico_Sweda(const QString &, bool)
{
    return NaoPronto("Cancela_ItGenerico_Sweda"), false;
}

// The QString & output keeps whatever text the caller put in it.
bool Cancela_Cupom_Sweda(bool, bool, QString &, bool)
{
    return NaoPronto("Cancela_Cupom_Sweda"), false;
}

bool Cupom_NFiscNVinc_Sweda(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cupom_NFiscNVinc_Sweda"), false;
}

bool Nomeia_TotParcial_Sweda(const QString &, const QString &, const QString &, const QString &, bool, bool)
{
    return NaoPronto("Nomeia_TotParcial_Sweda"), false;
}

// Returns a null QString, so a caller that only checks isEmpty() cannot tell a missing driver from
// an empty drawer state.
QString Estado_Gaveta_Sweda()
{
    return NaoPronto("Estado_Gaveta_Sweda"), QString();
}

bool Config_FormaPg_Sweda(const QString &, bool, bool)
{
    return NaoPronto("Config_FormaPg_Sweda"), false;
}

bool Leitura_Totais_Sweda(bool, bool)
{
    return NaoPronto("Leitura_Totais_Sweda"), false;
}

bool IniciaImp_Sweda()
{
    return NaoPronto("IniciaImp_Sweda"), false;
}

// The null QString comes back for any argument and either flag value.
QString RetornoImpFiscal_Sweda(const QString &, bool)
{
    return NaoPronto("RetornoImpFiscal_Sweda"), QString();
}

bool StartImpFis_Sweda(const QString &)
{
    return NaoPronto("StartImpFis_Sweda"), false;
}

bool FechRelatGerenc_Sweda(bool, bool)
{
    return NaoPronto("FechRelatGerenc_Sweda"), false;
}

bool Fecha_Imp_Chq_Sweda(bool, bool)
{
    return NaoPronto("Fecha_Imp_Chq_Sweda"), false;
}

bool Suprimento_Sweda(double)
{
    return NaoPronto("Suprimento_Sweda"), false;
}

bool Estado_Imp_Sweda(bool, bool)
{
    return NaoPronto("Estado_Imp_Sweda"), false;
}

// Unlike the other query stubs this one answers with a bool, so the "no number" case here is plain
// false.
bool Numero_Cupom_Sweda()
{
    return NaoPronto("Numero_Cupom_Sweda"), false;
}

bool Guilhotina_Sweda()
{
    return NaoPronto("Guilhotina_Sweda"), false;
}

// None of the many QString & and TClientDataSet * arguments is read or written; any dataset passed
// in is left as it was.
bool FechaCupom_Sweda(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("FechaCupom_Sweda"), false;
}

bool Sangria_Sweda(double)
{
    return NaoPronto("Sangria_Sweda"), false;
}

// The TClientDataSet *& and bool & outputs are not assigned, so callers must set them up before
// the call if they read them afterwards.
bool GeraReciboSangria_Sweda(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_Sweda"), false;
}

bool EstHorVerao_Sweda()
{
    return NaoPronto("EstHorVerao_Sweda"), false;
}

bool MudaHorario_Sweda()
{
    return NaoPronto("MudaHorario_Sweda"), false;
}

// The bool & output is left untouched and nothing is written to the QString &, so a caller sees no
// report text and the flag it passed in.
void RelProd_Sweda(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_Sweda");
}

// Besides false, the four TClientDataSet *& outputs keep the pointers the caller passed.
bool ExportRedZ_Sweda(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_Sweda"), false;
}

bool Comp_DebitoCons_Sweda(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Sweda"), false;
}

bool Conferencia_Sweda(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Conferencia_Sweda"), false;
}

bool Abertura_Mesa_Sweda(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_Sweda"), false;
}

bool ImprimeTef_Sweda(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, int, const QString &)
{
    return NaoPronto("ImprimeTef_Sweda"), false;
}

bool Abre_Gaveta_Sweda(bool)
{
    return NaoPronto("Abre_Gaveta_Sweda"), false;
}

// A default QDateTime is invalid, so callers can test isValid() to spot the missing driver.
QDateTime DataMov_Sweda()
{
    return NaoPronto("DataMov_Sweda"), QDateTime();
}

bool Compr_Cred_Sweda(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_Sweda"), false;
}

bool Cabecalho_Sweda(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_Sweda"), false;
}

bool ImpSaldo_Sweda(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_Sweda"), false;
}

bool SaldoNeg_Sweda(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_Sweda"), false;
}

bool Extrato_Sweda(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_Sweda"), false;
}

bool Saldo_CredPessoal_Sweda(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_Sweda"), false;
}

bool Cancela_Cred_Sweda(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_Sweda"), false;
}

bool VerificaTotalizador_Sweda()
{
    return NaoPronto("VerificaTotalizador_Sweda"), false;
}

// The date text output stays as the caller left it.
bool Data_Imp_Sweda(QString &)
{
    return NaoPronto("Data_Imp_Sweda"), false;
}

bool BuscaTotGer_Sweda(QString &)
{
    return NaoPronto("BuscaTotGer_Sweda"), false;
}

// The QString & output is not filled, and no file is produced for the given arguments.
bool Gera_Cat52_Sweda(QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("Gera_Cat52_Sweda"), false;
}

bool ImprimeProdBloq_Sweda(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_Sweda"), false;
}

void EmiteLeituraMemoriaFiscal_Sweda(const QString &, const QString &, const QString &, const QString &)
{
    NaoPronto("EmiteLeituraMemoriaFiscal_Sweda");
}

// The QVariant argument is ignored; only the log line is written.
void imprimeTipoRece_Sweda(const QVariant &)
{
    NaoPronto("imprimeTipoRece_Sweda");
}

void imprimeMesasAbertas_Sweda(const QVariant &)
{
    NaoPronto("imprimeMesasAbertas_Sweda");
}

void imprimeProdutosTransf_Sweda(const QVariant &)
{
    NaoPronto("imprimeProdutosTransf_Sweda");
}

void imprimeDadosPaf_Sweda(const QVariant &)
{
    NaoPronto("imprimeDadosPaf_Sweda");
}

// Returns false for any three text arguments; nothing else happens.
bool geraEspelhoMfd_Sweda(const QString &, const QString &, const QString &)
{
    return NaoPronto("geraEspelhoMfd_Sweda"), false;
}
