/*
 * Driver for the Daruma family in which every operation only writes an error line naming itself,
 * through NaoPronto. Each then returns false, an empty QString or an invalid QDateTime, and void
 * operations return nothing. No argument is read, and no reference or pointer output is written,
 * so callers keep whatever values they passed in. The file also defines stNrCupom, which the
 * header declares extern.
 */
#include "fiscal/drivers/daruma/Gpe00300.h"

#include "fiscal/Gpe00000.h"

namespace {

// Returns 0 only so it can be the left operand of the comma operator in the one-line returns
// below. The 0 is discarded and the right operand, such as false, becomes the result. The line
// logged reads, for example, "ERRO!!! AbrePorta_Daruma: impressora fiscal sem driver".
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// Start and opening the port both fail, each with its own log line. The text argument is ignored.
bool StartImpFis_Daruma(const QString &)
{
    return NaoPronto("StartImpFis_Daruma"), false;
}

bool AbrePorta_Daruma(const QString &)
{
    return NaoPronto("AbrePorta_Daruma"), false;
}

// The data set pointer is never dereferenced, so nothing is loaded into it and a null pointer
// makes no difference here.
void CarregaTot_Daruma(TClientDataSet *)
{
    NaoPronto("CarregaTot_Daruma");
}

void CarregaRec_Daruma(TClientDataSet *)
{
    NaoPronto("CarregaRec_Daruma");
}

void CarregaAliq_Daruma()
{
    NaoPronto("CarregaAliq_Daruma");
}

// The int reference is left unset, and stNrCupom is not touched by opening a receipt.
bool AbreCupom_Daruma(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("AbreCupom_Daruma"), false;
}

// Item sale fails without touching the int reference or using any price or quantity argument.
bool VendaItem_Daruma(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool)
{
    return NaoPronto("VendaItem_Daruma"), false;
}

bool FechRelatGerenc_Daruma(bool, bool)
{
    return NaoPronto("FechRelatGerenc_Daruma"), false;
}

bool RetornoAliq_Daruma()
{
    return NaoPronto("RetornoAliq_Daruma"), false;
}

bool MemoFiscal_Daruma(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("MemoFiscal_Daruma"), false;
}

bool RelGerencial_Daruma()
{
    return NaoPronto("RelGerencial_Daruma"), false;
}

bool Cancela_ItGenerico_Daruma(const QString &, bool)
{
    return NaoPronto("Cancela_ItGenerico_Daruma"), false;
}

// The QString reference is not assigned, so the caller's text survives the failed cancel.
bool Cancela_Cupom_Daruma(bool, bool, QString &, bool)
{
    return NaoPronto("Cancela_Cupom_Daruma"), false;
}

bool Cupom_NFiscNVinc_Daruma(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cupom_NFiscNVinc_Daruma"), false;
}

bool Nomeia_TotParcial_Daruma(const QString &, const QString &, const QString &, const QString &, bool, bool)
{
    return NaoPronto("Nomeia_TotParcial_Daruma"), false;
}

// Returns a null, empty QString, not false, since the declared result is text.
QString Estado_Gaveta_Daruma()
{
    return NaoPronto("Estado_Gaveta_Daruma"), QString();
}

bool Config_FormaPg_Daruma(const QString &, bool, bool)
{
    return NaoPronto("Config_FormaPg_Daruma"), false;
}

bool Leitura_Totais_Daruma(bool, bool)
{
    return NaoPronto("Leitura_Totais_Daruma"), false;
}

bool Leitura_X_Daruma(const QString &)
{
    return NaoPronto("Leitura_X_Daruma"), false;
}

bool Reducao_Z_Daruma(const QString &)
{
    return NaoPronto("Reducao_Z_Daruma"), false;
}

// None of the QString references or data sets passed in is written. All of them hold the caller's
// values after the call.
bool FechaCupom_Daruma(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("FechaCupom_Daruma"), false;
}

// Stopping has no result to report, so the log line is the only trace it leaves.
void StopImpFiscal_Daruma()
{
    NaoPronto("StopImpFiscal_Daruma");
}

bool Totaliza_NFiscal_Daruma(const QString &, const QString &)
{
    return NaoPronto("Totaliza_NFiscal_Daruma"), false;
}

bool IniciaImp_Daruma(bool)
{
    return NaoPronto("IniciaImp_Daruma"), false;
}

// The same null string comes back for every code and every value of the bool.
QString RetornoImpFiscal_Daruma(const QString &, bool)
{
    return NaoPronto("RetornoImpFiscal_Daruma"), QString();
}

bool Suprimento_Daruma(double)
{
    return NaoPronto("Suprimento_Daruma"), false;
}

bool Estado_Imp_Daruma(bool, bool)
{
    return NaoPronto("Estado_Imp_Daruma"), false;
}

bool Conferencia_Daruma(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Conferencia_Daruma"), false;
}

bool FechaPorta_Daruma()
{
    return NaoPronto("FechaPorta_Daruma"), false;
}

bool Abre_Gaveta_Daruma(bool)
{
    return NaoPronto("Abre_Gaveta_Daruma"), false;
}

bool Sangria_Daruma(double)
{
    return NaoPronto("Sangria_Daruma"), false;
}

void CodigoBarra_Daruma(const QString &, const QString &)
{
    NaoPronto("CodigoBarra_Daruma");
}

bool ImprimeTef_Daruma(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int)
{
    return NaoPronto("ImprimeTef_Daruma"), false;
}

// Neither the QString reference nor the bool reference is set, so a caller reading them sees its
// own initial values.
void RelProd_Daruma(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_Daruma");
}

bool Comp_DebitoCons_Daruma(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Daruma"), false;
}

bool Compr_Cred_Daruma(TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_Daruma"), false;
}

bool Cancela_Cred_Daruma(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_Daruma"), false;
}

bool Cabecalho_Daruma(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_Daruma"), false;
}

bool ImpSaldo_Daruma(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_Daruma"), false;
}

bool SaldoNeg_Daruma(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_Daruma"), false;
}

bool ImprimeProdBloq_Daruma(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_Daruma"), false;
}

bool Extrato_Daruma(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_Daruma"), false;
}

bool Saldo_CredPessoal_Daruma(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_Daruma"), false;
}

bool VerificaTotalizador_Daruma()
{
    return NaoPronto("VerificaTotalizador_Daruma"), false;
}

bool BuscaTotGer_Daruma(QString &)
{
    return NaoPronto("BuscaTotGer_Daruma"), false;
}

bool Abre_Comp_NFiscalVinc_Daruma(const QString &, const QString &, const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_Daruma"), false;
}

bool Numero_Cupom_Daruma()
{
    return NaoPronto("Numero_Cupom_Daruma"), false;
}

// The TClientDataSet pointer references are not assigned and nothing is allocated, so the caller's
// pointers keep their values. The bool reference is not set either.
bool GeraReciboSangria_Daruma(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_Daruma"), false;
}

bool Abertura_Mesa_Daruma(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_Daruma"), false;
}

bool Cancela_UltimoItem_Daruma()
{
    return NaoPronto("Cancela_UltimoItem_Daruma"), false;
}

// As with the receipt above, the pointer references keep the caller's values and no data set is
// created.
bool ExportRedZ_Daruma(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_Daruma"), false;
}

// The QString reference is left as passed.
bool DadosUltimaReducao_Daruma(QString &)
{
    return NaoPronto("DadosUltimaReducao_Daruma"), false;
}

QDateTime DataMov_Daruma()
{
    // A default QDateTime is invalid, so isValid() is false on the result.
    return NaoPronto("DataMov_Daruma"), QDateTime();
}
// Namespace-scope definition of the shared receipt number. It starts empty, and nothing in this
// file writes it.
QString stNrCupom;
