/*
 * Gives the Elgin family its full set of entry points with no printer work behind them. Each
 * function logs one error line naming itself through the file's local helper. It then returns
 * false, a null QString or an invalid QDateTime, and the void ones return nothing. Arguments are
 * unnamed and never read, so the calls share no state and can run in any order. The log line and
 * the return value are their only effects.
 */
#include "fiscal/drivers/elgin/Gpe01100.h"

#include "fiscal/Gpe00000.h"

namespace {

// The anonymous namespace keeps this helper local to the file, so it can share its name with the
// copies in the other driver files. The int 0 it returns exists only for the comma expressions
// below.
int NaoPronto(const char *operacao)
{
    // %1 takes the operation name, so NaoPronto("Guilhotina_Elgin") yields "ERRO!!!
    // Guilhotina_Elgin: impressora fiscal sem driver". Every call passes a plain ASCII string
    // literal, so the Latin-1 reading never meets other text.
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// The comma operator runs NaoPronto before yielding false, so the log entry is written on every
// call and the helper's 0 is thrown away.
bool StartImpFis_Elgin(const QString &)
{
    return NaoPronto("StartImpFis_Elgin"), false;
}

// With no return value, a caller cannot tell from the call itself that it had no effect. Only the
// log records it.
void CarregaTot_Elgin()
{
    NaoPronto("CarregaTot_Elgin");
}

void CarregaAliq_Elgin()
{
    NaoPronto("CarregaAliq_Elgin");
}

void CarregaRec_Elgin(TClientDataSet *)
{
    NaoPronto("CarregaRec_Elgin");
}

void StopImpFiscal_Elgin()
{
    NaoPronto("StopImpFiscal_Elgin");
}

bool IniciaImp_Elgin(bool)
{
    return NaoPronto("IniciaImp_Elgin"), false;
}

bool AbrePorta_Elgin(const QString &)
{
    return NaoPronto("AbrePorta_Elgin"), false;
}

bool FechaPorta_Elgin()
{
    return NaoPronto("FechaPorta_Elgin"), false;
}

bool AbreCupom_Elgin(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("AbreCupom_Elgin"), false;
}

// Every text output here is a non-const QString &, so each argument must be a named string. None
// of them is assigned. The dataset pointers are not dereferenced, so null is accepted.
bool FechaCupom_Elgin(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("FechaCupom_Elgin"), false;
}

bool VendaItem_Elgin(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool)
{
    return NaoPronto("VendaItem_Elgin"), false;
}

bool Conferencia_Elgin(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Conferencia_Elgin"), false;
}

bool Abertura_Mesa_Elgin(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_Elgin"), false;
}

bool Leitura_X_Elgin(const QString &)
{
    return NaoPronto("Leitura_X_Elgin"), false;
}

bool Reducao_Z_Elgin(const QString &)
{
    return NaoPronto("Reducao_Z_Elgin"), false;
}

bool DadosUltimaReducao_Elgin(QString &)
{
    return NaoPronto("DadosUltimaReducao_Elgin"), false;
}

bool FechRelatGerenc_Elgin(bool, bool)
{
    return NaoPronto("FechRelatGerenc_Elgin"), false;
}

bool Retorno_Aliquotas_Elgin()
{
    return NaoPronto("Retorno_Aliquotas_Elgin"), false;
}

bool Memoria_Fiscal_Elgin(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Memoria_Fiscal_Elgin"), false;
}

bool RelGerencial_Elgin(const QString &)
{
    return NaoPronto("RelGerencial_Elgin"), false;
}

bool Cancela_Cupom_Elgin(bool, bool, QString &, bool)
{
    return NaoPronto("Cancela_Cupom_Elgin"), false;
}

bool Cancela_ItGenerico_Elgin(const QString &, bool)
{
    return NaoPronto("Cancela_ItGenerico_Elgin"), false;
}

bool Cancela_UltimoItem_Elgin()
{
    return NaoPronto("Cancela_UltimoItem_Elgin"), false;
}

bool Cupom_NFiscNVinc_Elgin(const QString &, const QString &, const QString &)
{
    return NaoPronto("Cupom_NFiscNVinc_Elgin"), false;
}

// The returned null QString has both isNull() and isEmpty() true. Apart from the log, that is the
// only failure sign a caller of this text-returning stub gets.
QString Estado_Gaveta_Elgin()
{
    return NaoPronto("Estado_Gaveta_Elgin"), QString();
}

bool Config_FormaPg_Elgin(const QString &, bool, bool)
{
    return NaoPronto("Config_FormaPg_Elgin"), false;
}

bool Suprimento_Elgin(double)
{
    return NaoPronto("Suprimento_Elgin"), false;
}

bool Estado_Imp_Elgin(bool, bool)
{
    return NaoPronto("Estado_Imp_Elgin"), false;
}

bool Numero_Cupom_Elgin()
{
    return NaoPronto("Numero_Cupom_Elgin"), false;
}

bool Sangria_Elgin(double)
{
    return NaoPronto("Sangria_Elgin"), false;
}

// None of the TClientDataSet *& outputs is assigned. The caller still owns what it passed in and
// must not expect new datasets to release.
bool GeraReciboSangria_Elgin(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_Elgin"), false;
}

// QDateTime() is invalid, so any comparison or arithmetic on the result needs an isValid() check
// first.
QDateTime DataMov_Elgin()
{
    return NaoPronto("DataMov_Elgin"), QDateTime();
}

// The bool & is not set, so after this void call the caller reads back its own earlier value.
void RelProd_Elgin(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_Elgin");
}

bool EstHorVerao_Elgin()
{
    return NaoPronto("EstHorVerao_Elgin"), false;
}

bool MudaHorario_Elgin()
{
    return NaoPronto("MudaHorario_Elgin"), false;
}

bool Comp_DebitoCons_Elgin(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Elgin"), false;
}

// The int argument is ignored, so any value, including zero or a negative one, gets the same
// false.
bool Guilhotina_Elgin(int)
{
    return NaoPronto("Guilhotina_Elgin"), false;
}

bool Abre_Comp_NFiscalVinc_Elgin(const QString &, const QString &, const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_Elgin"), false;
}

bool ExportRedZ_Elgin(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_Elgin"), false;
}

bool Abre_Gaveta_Elgin(bool)
{
    return NaoPronto("Abre_Gaveta_Elgin"), false;
}

bool Compr_Cred_Elgin(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_Elgin"), false;
}

bool Cabecalho_Elgin(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_Elgin"), false;
}

bool ImpSaldo_Elgin(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_Elgin"), false;
}

bool SaldoNeg_Elgin(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_Elgin"), false;
}

bool ImprimeProdBloq_Elgin(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_Elgin"), false;
}

bool Extrato_Elgin(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_Elgin"), false;
}

bool Saldo_CredPessoal_Elgin(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_Elgin"), false;
}

bool Cancela_Cred_Elgin(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_Elgin"), false;
}

bool VerificaTotalizador_Elgin()
{
    return NaoPronto("VerificaTotalizador_Elgin"), false;
}

bool BuscaTotGer_Elgin(QString &)
{
    return NaoPronto("BuscaTotGer_Elgin"), false;
}

bool Data_Imp_Elgin(QString &)
{
    return NaoPronto("Data_Imp_Elgin"), false;
}

bool ImprimeTef_Elgin(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int)
{
    return NaoPronto("ImprimeTef_Elgin"), false;
}

// Both strings go unread, and as a void stub it reports nothing back, so the log is the only sign
// that nothing was produced.
void Gera_Cat52_Elgin(const QString &, const QString &)
{
    NaoPronto("Gera_Cat52_Elgin");
}
