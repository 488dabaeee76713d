/*
 * Supplies the DataRegis entry points that the fiscal layer calls, and every one follows the same
 * pattern. A local helper writes an error line naming the operation through ImpFisDebug. The
 * function then hands back the failure value of its return type: false, a null QString or an
 * invalid QDateTime, or nothing for the void ones. No function here keeps state of its own, so the
 * calls can run in any order and any number of times with the same result.
 */
#include "fiscal/drivers/dataregis/Gpe01600.h"

#include "fiscal/Gpe00000.h"

namespace {

// Every stub in this file shares this helper. The anonymous namespace gives it internal linkage,
// so the same-named helper in the other driver files does not clash at link time. It returns int 0
// only so that it can sit on the left of a comma expression, and the callers discard that value.
int NaoPronto(const char *operacao)
{
    // The operation name replaces %1, so NaoPronto("Sangria_DataRegis") produces "ERRO!!!
    // Sangria_DataRegis: impressora fiscal sem driver". QLatin1String reads the name as Latin-1,
    // which suits the plain ASCII function names passed to it here.
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// The parameters are unnamed because nothing reads them. The comma operator evaluates NaoPronto
// first, so the log line is written on every call, then drops its 0 and yields false as the
// result.
bool StartImpFis_DataRegis(const QString &)
{
    return NaoPronto("StartImpFis_DataRegis"), false;
}

bool AbrePorta_DataRegis(const QString &)
{
    return NaoPronto("AbrePorta_DataRegis"), false;
}

bool IniciaImp_DataRegis(bool)
{
    return NaoPronto("IniciaImp_DataRegis"), false;
}

// A void stub like this gives the caller no failure signal, so the log line is the only trace that
// the call did nothing.
void CarregaTot_DataRegis()
{
    NaoPronto("CarregaTot_DataRegis");
}

void CarregaAliq_DataRegis()
{
    NaoPronto("CarregaAliq_DataRegis");
}

bool FechaPorta_DataRegis()
{
    return NaoPronto("FechaPorta_DataRegis"), false;
}

void StopImpFiscal_DataRegis()
{
    NaoPronto("StopImpFiscal_DataRegis");
}

// The dataset pointer is never dereferenced, so a null pointer gets the same treatment as a live
// one.
void CarregaRec_DataRegis(TClientDataSet *)
{
    NaoPronto("CarregaRec_DataRegis");
}

// The int & is not written, so the caller reads back whatever it held before the call. Initialize
// it before relying on its value.
bool VendaItem_DataRegis(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool)
{
    return NaoPronto("VendaItem_DataRegis"), false;
}

bool Conferencia_DataRegis(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Conferencia_DataRegis"), false;
}

bool Abertura_Mesa_DataRegis(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_DataRegis"), false;
}

bool Leitura_X_DataRegis(const QString &)
{
    return NaoPronto("Leitura_X_DataRegis"), false;
}

bool Reducao_Z_DataRegis(const QString &)
{
    return NaoPronto("Reducao_Z_DataRegis"), false;
}

bool DadosUltimaReducao_DataRegis(QString &)
{
    return NaoPronto("DadosUltimaReducao_DataRegis"), false;
}

bool FechRelatGerenc_DataRegis(bool, bool)
{
    return NaoPronto("FechRelatGerenc_DataRegis"), false;
}

bool Retorno_Aliquotas_DataRegis()
{
    return NaoPronto("Retorno_Aliquotas_DataRegis"), false;
}

bool Memoria_Fiscal_DataRegis(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Memoria_Fiscal_DataRegis"), false;
}

bool RelGerencial_DataRegis()
{
    return NaoPronto("RelGerencial_DataRegis"), false;
}

bool Cancela_ItGenerico_DataRegis(const QString &, bool)
{
    return NaoPronto("Cancela_ItGenerico_DataRegis"), false;
}

bool Cancela_Cupom_DataRegis(bool, bool, QString &, bool)
{
    return NaoPronto("Cancela_Cupom_DataRegis"), false;
}

bool Cupom_NFiscNVinc_DataRegis(const QString &, const QString &, const QString &)
{
    return NaoPronto("Cupom_NFiscNVinc_DataRegis"), false;
}

// Returns a null QString, whose isNull() is true and whose length is 0. A caller that tests for
// empty text therefore sees the failure even without reading the log.
QString Estado_Gaveta_DataRegis()
{
    return NaoPronto("Estado_Gaveta_DataRegis"), QString();
}

bool Abre_Gaveta_DataRegis(bool)
{
    return NaoPronto("Abre_Gaveta_DataRegis"), false;
}

bool Config_FormaPg_DataRegis(const QString &, bool, bool)
{
    return NaoPronto("Config_FormaPg_DataRegis"), false;
}

bool AbreCupom_DataRegis(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("AbreCupom_DataRegis"), false;
}

bool Suprimento_DataRegis(double)
{
    return NaoPronto("Suprimento_DataRegis"), false;
}

bool Estado_Imp_DataRegis(bool, bool)
{
    return NaoPronto("Estado_Imp_DataRegis"), false;
}

bool Numero_Cupom_DataRegis()
{
    return NaoPronto("Numero_Cupom_DataRegis"), false;
}

// The QString & output is left as passed, and none of the dataset pointers is dereferenced. Only
// the false result signals that the call had no effect.
bool FechaCupom_DataRegis(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("FechaCupom_DataRegis"), false;
}

bool Sangria_DataRegis(double)
{
    return NaoPronto("Sangria_DataRegis"), false;
}

// None of the four TClientDataSet *& outputs is assigned. The caller keeps ownership of the
// pointers it passed in and gets no new datasets to free. The bool & output is likewise left
// unchanged.
bool GeraReciboSangria_DataRegis(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_DataRegis"), false;
}

bool Abre_Comp_NFiscalVinc_DataRegis(const QString &, const QString &, const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_DataRegis"), false;
}

// A default QDateTime is invalid, with isValid() false, so callers must check validity before
// treating the result as a date.
QDateTime DataMov_DataRegis()
{
    return NaoPronto("DataMov_DataRegis"), QDateTime();
}

bool ExportRedZ_DataRegis(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_DataRegis"), false;
}

bool Cancela_UltimoItem_DataRegis()
{
    return NaoPronto("Cancela_UltimoItem_DataRegis"), false;
}

// This stub is void and never sets its bool &, so a caller cannot learn of the failure from that
// flag.
void RelProd_DataRegis(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_DataRegis");
}

// The four QStringList pointers are never dereferenced, so the lists keep their contents and null
// is accepted.
bool ImprimeTef_DataRegis(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int)
{
    return NaoPronto("ImprimeTef_DataRegis"), false;
}

bool EstHorVerao_DataRegis()
{
    return NaoPronto("EstHorVerao_DataRegis"), false;
}

bool MudaHorario_DataRegis()
{
    return NaoPronto("MudaHorario_DataRegis"), false;
}

bool Comp_DebitoCons_DataRegis(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_DataRegis"), false;
}

bool Compr_Cred_DataRegis(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_DataRegis"), false;
}

bool Cabecalho_DataRegis(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_DataRegis"), false;
}

bool ImpSaldo_DataRegis(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_DataRegis"), false;
}

bool SaldoNeg_DataRegis(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_DataRegis"), false;
}

bool ImprimeProdBloq_DataRegis(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_DataRegis"), false;
}

bool Extrato_DataRegis(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_DataRegis"), false;
}

bool Saldo_CredPessoal_DataRegis(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_DataRegis"), false;
}

bool Cancela_Cred_DataRegis(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_DataRegis"), false;
}

bool VerificaTotalizador_DataRegis()
{
    return NaoPronto("VerificaTotalizador_DataRegis"), false;
}

bool Data_Imp_DataRegis(QString &)
{
    return NaoPronto("Data_Imp_DataRegis"), false;
}

bool BuscaTotGer_DataRegis(QString &)
{
    return NaoPronto("BuscaTotGer_DataRegis"), false;
}
