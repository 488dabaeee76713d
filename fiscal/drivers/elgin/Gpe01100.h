// Elgin fiscal printer (model 22).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Only a declaration is needed, because every use of this type in the header is through a pointer
// or a reference to a pointer. Callers that dereference a dataset include the full type
// themselves.
class TClientDataSet;

// Each declaration must match its definition in Gpe01100.cpp parameter for parameter. A mismatch
// would create a separate overload with no body and fail at link time.
bool StartImpFis_Elgin(const QString &);
void CarregaTot_Elgin();
void CarregaAliq_Elgin();
void CarregaRec_Elgin(TClientDataSet *);
void StopImpFiscal_Elgin();
bool IniciaImp_Elgin(bool);
bool AbrePorta_Elgin(const QString &);
bool FechaPorta_Elgin();
// The first parameter is an int &, so the caller must supply a modifiable int variable. A literal
// will not compile.
bool AbreCupom_Elgin(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
// The string outputs after the three doubles are all non-const QString &, unlike the DataRegis
// version. Temporaries therefore cannot be passed for any of them.
bool FechaCupom_Elgin(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &);
bool VendaItem_Elgin(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool);
bool Conferencia_Elgin(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Abertura_Mesa_Elgin(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Leitura_X_Elgin(const QString &);
bool Reducao_Z_Elgin(const QString &);
bool DadosUltimaReducao_Elgin(QString &);
bool FechRelatGerenc_Elgin(bool, bool);
bool Retorno_Aliquotas_Elgin();
bool Memoria_Fiscal_Elgin(const QString &, const QString &, const QString &, const QString &);
// Unlike RelGerencial_DataRegis, this one takes a string argument, so a caller that switches
// between the families must supply it.
bool RelGerencial_Elgin(const QString &);
bool Cancela_Cupom_Elgin(bool, bool, QString &, bool);
bool Cancela_ItGenerico_Elgin(const QString &, bool);
bool Cancela_UltimoItem_Elgin();
bool Cupom_NFiscNVinc_Elgin(const QString &, const QString &, const QString &);
// The result is text rather than bool, so a failure shows up as a null string.
QString Estado_Gaveta_Elgin();
bool Config_FormaPg_Elgin(const QString &, bool, bool);
bool Suprimento_Elgin(double);
bool Estado_Imp_Elgin(bool, bool);
bool Numero_Cupom_Elgin();
bool Sangria_Elgin(double);
bool GeraReciboSangria_Elgin(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool);
QDateTime DataMov_Elgin();
void RelProd_Elgin(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &);
bool EstHorVerao_Elgin();
bool MudaHorario_Elgin();
bool Comp_DebitoCons_Elgin(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
// Only this family declares this function; the DataRegis header has no counterpart to it or to
// Gera_Cat52_Elgin.
bool Guilhotina_Elgin(int);
bool Abre_Comp_NFiscalVinc_Elgin(const QString &, const QString &, const QString &);
bool ExportRedZ_Elgin(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool Abre_Gaveta_Elgin(bool);
bool Compr_Cred_Elgin(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Cabecalho_Elgin(const QString &, const QString &, const QString &, const QString &);
bool ImpSaldo_Elgin(TClientDataSet *, const QString &, const QString &);
bool SaldoNeg_Elgin(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &);
bool ImprimeProdBloq_Elgin(TClientDataSet *);
bool Extrato_Elgin(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *);
bool Saldo_CredPessoal_Elgin(const QString &, TClientDataSet *);
bool Cancela_Cred_Elgin(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool VerificaTotalizador_Elgin();
bool BuscaTotGer_Elgin(QString &);
bool Data_Imp_Elgin(QString &);
bool ImprimeTef_Elgin(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int);
// The function is void and both parameters are const, so this declaration offers no way to report
// an outcome.
void Gera_Cat52_Elgin(const QString &, const QString &);
