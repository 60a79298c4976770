// The NF-e component's preparation: each setting written in a fixed order
// from the issuer row, the settings row and the environment; the
// certificate picker over the store's certificates through the dialog
// service.
#include "app/fiscal/UPreparacaoNFe.h"

#include <QDate>

#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

QString DataDoCertificado(TDateTime data) {
  if (data <= 0) return {};
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(data)).toString(QStringLiteral("dd/MM/yyyy"));
}

// The store's certificates as a table to pick from.
int EscolherCertificado(const TListaCertificados& lista) {
  TPedidoEscolha pedido;
  pedido.titulo = QStringLiteral("Selecione o Certificado");
  pedido.colunas = {QStringLiteral("Número de Série"), QStringLiteral("Razão Social"), QStringLiteral("CNPJ"),
                    QStringLiteral("Validade"), QStringLiteral("Certificadora")};
  for (int i = 0; i < lista.Count(); ++i) {
    const TDadosCertificado& c = lista[i];
    pedido.linhas.push_back({QString::fromStdString(c.NumeroSerie), QString::fromStdString(c.RazaoSocial),
                             QString::fromStdString(c.CNPJ), DataDoCertificado(c.DataVenc),
                             QString::fromStdString(c.Certificadora)});
  }
  return Dialogos().EscolherItem(pedido);
}

// Makes the issuer with this code the current row again after a reopen.
void VoltarAoEmitente(TDados& dados, int codigo) {
  dados.QEmitente.Abrir();
  for (dados.QEmitente.Primeiro(); !dados.QEmitente.Eof(); dados.QEmitente.Proximo()) {
    if (dados.QEmitente.Inteiro("Codigo") == codigo) return;
  }
  dados.QEmitente.Primeiro();
}

}  // namespace

TPreparacaoNFe::TPreparacaoNFe(TVIZuNFe& nfe, TDados& dados, std::function<QString()> ambiente)
    : FNFe(nfe), FDados(dados), FAmbiente(std::move(ambiente)) {}

std::string TPreparacaoNFe::PastaEventos() { return PastaRaiz() + "NFETavro/Eventos/"; }

void TPreparacaoNFe::getPrepararAmbiente() {
  TConfiguracoesNFe& c = FNFe.Configuracoes();
  TConsulta& emitente = FDados.QEmitente;
  c.Geral().SetModeloDF(moNFe);
  c.Geral().ForcarGerarTagRejeicao938 = fgtSempre;
  c.Geral().VersaoDF = ve400;
  // The issuer's form: the normal one. A sale screen sets a contingency for
  // the note it builds; a request about no note (status, voiding) then goes
  // to the issuer's own service, not to the service of the note built last.
  // A request about a note goes to its own form's service whatever this is.
  c.Geral().SetFormaEmissao(teNormal);
  c.Certificados().SetNumeroSerie(emitente.Texto("SerirCert").trimmed().toStdString());
  FLocalSchemas = CaminhoComBarra(PastaSchemasNFePadrao());
  c.Arquivos().SetPathSchemas(FLocalSchemas);
  c.WebServices().Visualizar = false;
  c.WebServices().SetUF(emitente.Texto("UF").trimmed().toStdString());
  // Date-times carry the issuer's state's offset, as the authority's do,
  // even on a computer whose clock is set to another zone (UTC).
  c.WebServices().TimeZoneConf.SetModoDeteccao(tzFSC);
  c.Arquivos().Salvar = true;
  FDados.ConsultaConfgNota();
  if (FAmbiente().trimmed() != QLatin1String("1")) {
    c.WebServices().Ambiente = taHomologacao;
    c.Arquivos().SetPathSalvar(FDados.QConfAmbiente.Texto("LocalArqXMLTeste").toStdString());
  } else {
    c.WebServices().Ambiente = taProducao;
    c.Arquivos().SetPathSalvar(FDados.QConfAmbiente.Texto("LocalArqXML").toStdString());
  }
  c.Arquivos().SepararPorAno = false;
  c.Arquivos().SepararPorCNPJ = true;
  c.Arquivos().SetSepararPorMes(true);
  c.Arquivos().SepararPorModelo = true;
  c.Arquivos().SalvarEvento = false;
  c.Arquivos().PathEvento = PastaEventos();
  setTempoEspera();
  FNFe.SSL().SetSSLCryptLib(cryWinCrypt);
  // Both kinds sign with the libxml2 signer: the xmlsec one is not built, and
  // choosing it would stop every operation of an A1 issuer.
  c.Geral().SetSSLCryptLib(cryWinCrypt);
  c.Geral().SetSSLHttpLib(emitente.Texto("tipoCertificado") == QLatin1String("A1") ? httpOpenSSL : httpWinHttp);
  c.Geral().SetSSLXmlSignLib(xsLibXml2);
  c.WebServices().SetSSLType(LT_TLSv1_2);
  // The authorities' servers are signed by roots the system store may lack
  // (ICP-Brasil); the connection settings name the bundle that holds them.
  // Without the key the component keeps the bundle it has (none: the
  // system store).
  const QString ca = LeIniConexao("SEFAZ", "CAFILE", FDados.Raiz() + "Connection.ini").trimmed();
  if (!ca.isEmpty()) FNFe.SSL().CAFile = ca.toStdString();
}

void TPreparacaoNFe::setTempoEspera() {
  TWebServicesConf& w = FNFe.Configuracoes().WebServices();
  w.SetTimeOut(18000);
  w.AguardarConsultaRet = 5000;
  w.SetIntervaloTentativas(3000);
  w.SetTentativas(10);
  w.AjustaAguardaConsultaRet = true;
}

QString TPreparacaoNFe::SelecionarCertificado(bool emitenteSelecionado) {
  if (!emitenteSelecionado) return {};
  TConfiguracoesNFe& c = FNFe.Configuracoes();
  c.Geral().SetSSLLib(libCustom);
  c.Geral().SetSSLCryptLib(cryWinCrypt);
  c.Geral().SetSSLHttpLib(httpOpenSSL);
  c.Geral().SetSSLXmlSignLib(xsLibXml2);
  c.Geral().VersaoDF = ve400;
  c.WebServices().SetSSLType(LT_all);
  FNFe.SSL().DialogoCertificado = EscolherCertificado;
  const QString serie = QString::fromStdString(FNFe.SSL().SelecionarCertificado());
  // Giving up the choice keeps the certificate the issuer already has.
  if (serie.isEmpty()) return FDados.QEmitente.Texto("SerirCert").trimmed();
  return GravarCertificado(serie) ? serie : QString();
}

bool TPreparacaoNFe::GravarCertificado(const QString& serie) {
  FDados.ConsultaConfgNota();
  if (FDados.QConfAmbiente.Vazia()) {
    MensagemDialogo(QStringLiteral("Necessário Validar arquivo de configuração de Schema\n"
                                   "Clique em Sistema / Parâmetros da Nota"),
                    mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return false;
  }
  const int codigo = FDados.QEmitente.Inteiro("Codigo");
  TConsulta q(FDados, "update Emitente set SerirCert=:P0 where Codigo=:P1");
  q.SetParametro(0, serie);
  q.SetParametro(1, codigo);
  q.Executar();
  VoltarAoEmitente(FDados, codigo);
  return true;
}

}  // namespace vizu
