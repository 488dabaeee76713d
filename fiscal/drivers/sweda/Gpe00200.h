// Sweda fiscal printers (models 3 to 6, 17, 25; 10 to 13 in three operations).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// A forward declaration is enough because every dataset crosses these functions as a pointer or a
// reference to a pointer.
class TClientDataSet;

bool Cancela_UltimoItem_Sweda();
bool AbrePorta_Sweda(const QString &);
bool FechaPorta_Sweda();
// Declared void, so callers get no result and learn of the missing driver only from the fiscal
// log.
void StopImpFis_Sweda();
void CarregaRec_Sweda(TClientDataSet *);
void CarregaTot_Sweda();
void CarregaAliq_Sweda();
// The leading int & is an in-out parameter in the signature; the stubs never change it.
bool AbreCupom_Sweda(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
bool VendaItem_Sweda(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool);
bool Leitura_X_Sweda();
bool Reducao_Z_Sweda();
bool Memoria_Fiscal_Data_Sweda(const QString &, const QString &);
bool Memoria_Fiscal_RedZ_Sweda(const QString &, const QString &);
bool Totaliza_NFiscal_Sweda(const QString &, const QString &);
bool Cancela_ItGenerico_Sweda(const QString &, bool);
// Two flags, then a text output, then a last flag; only the QString & is an output.
bool Cancela_Cupom_Sweda(bool, bool, QString &, bool);
bool Cupom_NFiscNVinc_Sweda(const QString &, const QString &, const QString &, const QString &);
bool Nomeia_TotParcial_Sweda(const QString &, const QString &, const QString &, const QString &, bool, bool);
// One of the two text-returning queries; the other is RetornoImpFiscal_Sweda.
QString Estado_Gaveta_Sweda();
bool Config_FormaPg_Sweda(const QString &, bool, bool);
bool Leitura_Totais_Sweda(bool, bool);
bool IniciaImp_Sweda();
QString RetornoImpFiscal_Sweda(const QString &, bool);
bool StartImpFis_Sweda(const QString &);
bool FechRelatGerenc_Sweda(bool, bool);
bool Fecha_Imp_Chq_Sweda(bool, bool);
bool Suprimento_Sweda(double);
bool Estado_Imp_Sweda(bool, bool);
// Returns bool in this family, while the ItauTec family's Numero_Cupom returns QString.
bool Numero_Cupom_Sweda();
bool Guilhotina_Sweda();
// The QString & parameters are outputs, and the TClientDataSet * ones are inputs, apart from the
// three in the middle, whose role the signature does not show.
bool FechaCupom_Sweda(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &, const QString &);
bool Sangria_Sweda(double);
// The TClientDataSet *& parameters and the bool & let an implementation hand datasets and a flag
// back to the caller.
bool GeraReciboSangria_Sweda(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool);
bool EstHorVerao_Sweda();
bool MudaHorario_Sweda();
// Declared void; its results travel only through the QString & and the bool &.
void RelProd_Sweda(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &);
// The first dataset is an input; the four reference-to-pointer parameters are where results would
// come back.
bool ExportRedZ_Sweda(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool Comp_DebitoCons_Sweda(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &);
bool Conferencia_Sweda(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Abertura_Mesa_Sweda(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool ImprimeTef_Sweda(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, int, const QString &);
bool Abre_Gaveta_Sweda(bool);
// The only operation that answers with a date and time; the stub returns an invalid one.
QDateTime DataMov_Sweda();
bool Compr_Cred_Sweda(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Cabecalho_Sweda(const QString &, const QString &, const QString &, const QString &);
bool ImpSaldo_Sweda(TClientDataSet *, const QString &, const QString &);
bool SaldoNeg_Sweda(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &);
bool Extrato_Sweda(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *);
bool Saldo_CredPessoal_Sweda(const QString &, TClientDataSet *);
bool Cancela_Cred_Sweda(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool VerificaTotalizador_Sweda();
// Takes a QString & for the printer's date text; the result is the bool.
bool Data_Imp_Sweda(QString &);
bool BuscaTotGer_Sweda(QString &);
bool Gera_Cat52_Sweda(QString &, const QString &, const QString &, const QString &, bool);
bool ImprimeProdBloq_Sweda(TClientDataSet *);
void EmiteLeituraMemoriaFiscal_Sweda(const QString &, const QString &, const QString &, const QString &);
// These four print operations each take a single QVariant and return nothing.
void imprimeTipoRece_Sweda(const QVariant &);
void imprimeMesasAbertas_Sweda(const QVariant &);
void imprimeProdutosTransf_Sweda(const QVariant &);
void imprimeDadosPaf_Sweda(const QVariant &);
bool geraEspelhoMfd_Sweda(const QString &, const QString &, const QString &);
