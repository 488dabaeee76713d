// Operations of the Bematech driver that the fiscal receipt, fiscal day and
// document work builds; until then each answers as a printer that is not
// ready.
#include "fiscal/drivers/bematech/Gpe00100.h"

#include "fiscal/Gpe00000.h"

namespace {

// Every operation in this file goes through here, so each logs in the same format. The int result
// exists only to be discarded by the comma expressions below.
int NaoPronto(const char *operacao)
{
    // The name passed by each caller matches that caller's own function name, so the log shows
    // which entry was reached.
    ImpFisDebug(QStringLiteral("ERRO!!! %1: operacao ainda nao disponivel").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// The comma operator runs NaoPronto for its log line, drops its 0 and yields false. The
// item-number reference is left as the caller set it.
bool VendaItem_Bematech(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool)
{
    return NaoPronto("VendaItem_Bematech"), false;
}

// The text reference comes back unchanged, so after false it holds only what the caller put there.
bool Conferencia_Bematech(QString &, const QString &)
{
    return NaoPronto("Conferencia_Bematech"), false;
}

// None of the seven amounts or the QVariant is read; false is the only outcome.
bool Abertura_Mesa_Bematech(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_Bematech"), false;
}

// No reading is started; the caller gets false after the log line.
bool Leitura_X_Bematech(const QString &)
{
    return NaoPronto("Leitura_X_Bematech"), false;
}

// The reduction is not issued, and false is returned.
bool Reducao_Z_Bematech(const QString &)
{
    return NaoPronto("Reducao_Z_Bematech"), false;
}

// The reference meant for the last reduction's data stays untouched.
bool DadosUltimaReducaoMFD_Bematech(QString &)
{
    return NaoPronto("DadosUltimaReducaoMFD_Bematech"), false;
}

// Both flags are ignored.
bool FechRelatGerenc_Bematech(bool, bool)
{
    return NaoPronto("FechRelatGerenc_Bematech"), false;
}

// The rate table that CarregaAliq_Bematech fills is not read or changed here.
bool Retorno_Aliquotas_Bematech()
{
    return NaoPronto("Retorno_Aliquotas_Bematech"), false;
}

// All four range arguments are ignored.
bool Memoria_Fiscal_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Memoria_Fiscal_Bematech"), false;
}

bool RelGerencial_Bematech()
{
    return NaoPronto("RelGerencial_Bematech"), false;
}

// The flag and item text are ignored; no item is cancelled.
bool Cancela_ItGenerico_Bematech(const QString &, bool)
{
    return NaoPronto("Cancela_ItGenerico_Bematech"), false;
}

// The QString reference comes back as passed.
bool Cancela_Cupom_Bematech(bool, bool, QString &, bool)
{
    return NaoPronto("Cancela_Cupom_Bematech"), false;
}

bool Cupom_NFiscNVinc_Bematech(const QString &, const QString &, const QString &)
{
    return NaoPronto("Cupom_NFiscNVinc_Bematech"), false;
}

// Callers get an empty QString, which matches no drawer-state text.
QString Estado_Gaveta_Bematech()
{
    return NaoPronto("Estado_Gaveta_Bematech"), QString();
}

// The drawer is not opened; the flag is ignored.
bool Abre_Gaveta_Bematech(bool)
{
    return NaoPronto("Abre_Gaveta_Bematech"), false;
}

bool Leitura_Totais_Bematech(bool, bool)
{
    return NaoPronto("Leitura_Totais_Bematech"), false;
}

// The int reference keeps the caller's value.
bool AbreCupom_Bematech(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("AbreCupom_Bematech"), false;
}

// The amount is ignored.
bool Suprimento_Bematech(double)
{
    return NaoPronto("Suprimento_Bematech"), false;
}

bool Numero_Cupom_Bematech()
{
    return NaoPronto("Numero_Cupom_Bematech"), false;
}

// No data set pointer is followed, and neither QString reference nor the QStringList is written.
bool FechaCupom_Bematech(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, QStringList *, const QString &)
{
    return NaoPronto("FechaCupom_Bematech"), false;
}

// Quantity, price and amount are ignored; false is returned.
bool Registra_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Registra_Item_Bematech"), false;
}

// Same outcome as Registra_Item_Bematech: a log line and false.
bool Cancela_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Cancela_Item_Bematech"), false;
}

bool Cupom_Conferencia_Bematech(const QString &, const QString &, double, double)
{
    return NaoPronto("Cupom_Conferencia_Bematech"), false;
}

// A void entry, so the log line is the only trace the call leaves.
void Fecha_Conferencia_Bematech(const QString &, double)
{
    NaoPronto("Fecha_Conferencia_Bematech");
}

bool Juncao_Mesa_Bematech(const QString &, const QString &)
{
    return NaoPronto("Juncao_Mesa_Bematech"), false;
}

bool AbreCupomRes_Bematech(const QString &, const QString &)
{
    return NaoPronto("AbreCupomRes_Bematech"), false;
}

// Nothing moves between the two tables.
bool Transfere_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Transfere_Item_Bematech"), false;
}

// The amount is ignored.
bool Estorno_Bematech(const QString &, const QString &, double)
{
    return NaoPronto("Estorno_Bematech"), false;
}

bool Rel_MesaAber_Bematech(const QString &)
{
    return NaoPronto("Rel_MesaAber_Bematech"), false;
}

bool ImprimeCardapio_Bematech()
{
    return NaoPronto("ImprimeCardapio_Bematech"), false;
}

// No withdrawal is recorded; false follows the log line.
bool Sangria_Bematech(double)
{
    return NaoPronto("Sangria_Bematech"), false;
}

// Void: nothing is printed, and only the log line shows the call.
void CodigoBarra_Bematech(const QString &, const QString &)
{
    NaoPronto("CodigoBarra_Bematech");
}

// The cut mode is ignored.
bool Guilhotina_Bematech(int)
{
    return NaoPronto("Guilhotina_Bematech"), false;
}

// The four pointer references and the bool reference are not assigned, so they keep whatever the
// caller passed in.
bool GeraReciboSangria_Bematech(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_Bematech"), false;
}

bool Abre_Comp_NFiscalVinc_Bematech(const QString &, const QString &, const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_Bematech"), false;
}

// A default QDateTime, which is null and invalid in Qt, is what callers receive.
QDateTime DataMov_Bematech()
{
    return NaoPronto("DataMov_Bematech"), QDateTime();
}

// The four pointer references keep the caller's values.
bool ExportRedZ_Bematech(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_Bematech"), false;
}

bool Parcial_BematechNFiscal(const QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double)
{
    return NaoPronto("Parcial_BematechNFiscal"), false;
}

bool Cancela_UltimoItem_Bematech()
{
    return NaoPronto("Cancela_UltimoItem_Bematech"), false;
}

// The bool reference is not written.
void RelProd_Bematech(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_Bematech");
}

bool RegistroVenda_Bematech(TClientDataSet *, const QString &)
{
    return NaoPronto("RegistroVenda_Bematech"), false;
}

// No list pointer is followed.
bool ImprimeTef_Bematech(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int, const QString &)
{
    return NaoPronto("ImprimeTef_Bematech"), false;
}

// False is returned without any printer query.
bool EstHorVerao_Bematech()
{
    return NaoPronto("EstHorVerao_Bematech"), false;
}

// The clock is left as it is.
bool MudaHorario_Bematech()
{
    return NaoPronto("MudaHorario_Bematech"), false;
}

bool Comp_DebitoCons_Bematech(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Bematech"), false;
}

// Every argument is ignored; only the operation name reaches the log.
bool Comp_DebitoCons_Bematech_NaoFiscal(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Bematech_NaoFiscal"), false;
}

bool Abre_Comp_NFiscalVinc_Bematech1(const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_Bematech1"), false;
}

// The QString reference and the data set pointer are left as given.
bool Compr_Cred_Bematech(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_Bematech"), false;
}

// The trailing flag and all texts are ignored.
bool Compr_Cred_Bematech_NFISC(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("Compr_Cred_Bematech_NFISC"), false;
}

// No header is written.
bool Cabecalho_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_Bematech"), false;
}

bool ImpSaldo_Bematech(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_Bematech"), false;
}

// Neither data set is read.
bool SaldoNeg_Bematech(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_Bematech"), false;
}

bool ImprimeProdBloq_Bematech(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_Bematech"), false;
}

// The six data set pointers are not followed.
bool Extrato_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_Bematech"), false;
}

bool Saldo_CredPessoal_Bematech(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_Bematech"), false;
}

// The QString reference comes back unchanged.
bool Cancela_Cred_Bematech(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_Bematech"), false;
}

// All three references keep the caller's values.
bool InfImpTerm_Bematech(QString &, QString &, QString &)
{
    return NaoPronto("InfImpTerm_Bematech"), false;
}

// Model, version and serial references, if that is what the callers pass, are left untouched;
// false is returned.
bool Modelo_Impressora_Bematech(QString &, QString &, QString &)
{
    return NaoPronto("Modelo_Impressora_Bematech"), false;
}

// An empty QString is returned in place of printed text.
QString ImpressaoVenda_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, double, double)
{
    return NaoPronto("ImpressaoVenda_Bematech"), QString();
}

// Void: callers cannot tell from a result that no reading was issued.
void EmiteLeituraMemoriaFiscal_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    NaoPronto("EmiteLeituraMemoriaFiscal_Bematech");
}

// Same outcome as the entry above, but with false to test.
bool EmiteLeituraMemoriaFiscalSerial_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("EmiteLeituraMemoriaFiscalSerial_Bematech"), false;
}

bool geraEspelhoMfd_Bematech(const QString &, const QString &, const QString &)
{
    return NaoPronto("geraEspelhoMfd_Bematech"), false;
}

// An empty path is returned, so a caller joining it to a file name gets that name alone.
QString retornaPathBematech()
{
    return NaoPronto("retornaPathBematech"), QString();
}

// The QVariant is ignored; only the log line is produced.
void imprimeTipoRece_bematech(const QVariant &)
{
    NaoPronto("imprimeTipoRece_bematech");
}

void imprimeMesasAbertas_bematech(const QVariant &)
{
    NaoPronto("imprimeMesasAbertas_bematech");
}

void imprimeProdutosTransf_bematech(const QVariant &)
{
    NaoPronto("imprimeProdutosTransf_bematech");
}

void imprimeDadosPaf_bematech(const QVariant &)
{
    NaoPronto("imprimeDadosPaf_bematech");
}

// The counter reference is not written.
bool ContadorCupomFiscalMFD_Bematech(QString &)
{
    return NaoPronto("ContadorCupomFiscalMFD_Bematech"), false;
}

bool NumeroSubstituicoesProprietario_Bematech(QString &)
{
    return NaoPronto("NumeroSubstituicoesProprietario_Bematech"), false;
}

bool NumeroOperacoesNaoFiscais_Bematech(QString &)
{
    return NaoPronto("NumeroOperacoesNaoFiscais_Bematech"), false;
}

// All three QString references stay as passed.
bool DataHoraGravacaoUsuarioSWBasicoMFAdicional_Bematech(QString &, QString &, QString &)
{
    return NaoPronto("DataHoraGravacaoUsuarioSWBasicoMFAdicional_Bematech"), false;
}

bool ContadorRelatoriosGerenciaisMFD_Bematech(QString &)
{
    return NaoPronto("ContadorRelatoriosGerenciaisMFD_Bematech"), false;
}

bool ContadorComprovantesCreditoMFD_Bematech(QString &)
{
    return NaoPronto("ContadorComprovantesCreditoMFD_Bematech"), false;
}

// No file is produced; the argument is ignored.
void Bematech_geraEad(const QString &)
{
    NaoPronto("Bematech_geraEad");
}

// An empty QString is returned for every combination of arguments.
QString Bema_geraRegistroTipoE(const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Bema_geraRegistroTipoE"), QString();
}

QString Bematech_geraCatRio(const QString &, const QString &)
{
    return NaoPronto("Bematech_geraCatRio"), QString();
}

// Nothing is cancelled; the log line is the only effect.
void CancRegistroVenda_Bematech()
{
    NaoPronto("CancRegistroVenda_Bematech");
}
