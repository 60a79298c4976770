// The product-sale emission road. The note's rows are written, with its
// XML, before the send and settled after the answer; a send that may have
// reached the authority never loses its row, so the protocol query can
// settle it later.
#include "invoice/UEmissaoVendaProduto.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/shell/UMenu.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/shell/UMensagem.h"
#include "danfe/VIZuNFeDANFEClass.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UValidarVenda.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

namespace {

void Avisar(const QString& texto) { MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool Entre(int codigo, std::initializer_list<int> lista) {
  for (int c : lista)
    if (c == codigo) return true;
  return false;
}

}  // namespace

TEmissaoVendaProduto::TEmissaoVendaProduto(TVIZuNFe& nfe, TDados& dados, TMontadorNFeVenda& montador,
                                           std::function<void()> preparar, std::function<QString()> ambiente)
    : ArquivoOpcoesDanfe(PastaRaiz() + "vizu.ini"),
      PastaPrograma(PastaRaiz()),
      PastaPrevia(PastaRaiz() + "XML_NfeTeste/"),
      FNFe(nfe),
      FDados(dados),
      FMontador(montador),
      FPreparar(std::move(preparar)),
      FAmbiente(std::move(ambiente)) {}

QString TEmissaoVendaProduto::Usuario() const {
  TConsulta& u = FDados.QUsuarios;
  return u.Vazia() || u.Eof() ? QString() : u.Texto("nome");
}

void TEmissaoVendaProduto::Aviso(const QString& motivo, const QStringList& solucao) {
  if (Tela.AvisoErro) {
    Tela.AvisoErro(motivo, solucao);
    return;
  }
  QString texto = motivo;
  for (const QString& l : solucao) texto += "\r" + l;
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Erro);
}

bool TEmissaoVendaProduto::Emitir(TDadosVendaProduto& venda) {
  FResultado = {};
  auto habilitar = [this](bool b) {
    if (Tela.HabilitarEmitir) Tela.HabilitarEmitir(b);
  };
  if (DanfeEmissao) FNFe.SetDANFE(DanfeEmissao);
  ValidarDigitacao(venda, FDados);
  if (!MsgConfirma(QStringLiteral("CONFIRMA EMISSÃO"))) return false;

  MostraAguarde(QStringLiteral("Gerando e Enviado a NF-e"));
  habilitar(false);
  const QString ambiente = FAmbiente().trimmed();
  try {
    FDados.QConfAmbiente.SetSQL("Select * from ConfigNfe with (noLock)");
    FDados.QConfAmbiente.Abrir();
    if (FDados.QConfAmbiente.Vazia()) {
      FechaAguarde();
      Avisar(QStringLiteral("Arquivo de configuração da Nota fiscal vazio\rClique em Menu / Sistema /Parâmaetros da NF-e"));
      return false;
    }
    if (FPreparar) FPreparar();
    // The signature must not file the note by itself: its XML is written
    // only together with its row (below), and the authorised document after
    // the answer.
    TArquivosConfNFe& arquivos = FNFe.Configuracoes().Arquivos();
    struct TRestaurar {
      TArquivosConfNFe& a;
      bool antes;
      ~TRestaurar() { a.SalvarApenasNFeProcessadas = antes; }
    } restaurar{arquivos, arquivos.SalvarApenasNFeProcessadas};
    arquivos.SalvarApenasNFeProcessadas = true;
    const QString lote = Q(SomenteDigitos(venda.numeroNota.toStdString()));
    FMontador.MontarNFe(venda);
    TNotasFiscais& notas = FNFe.NotasFiscais();
    notas.Assinar();
    const QString chave = Q(notas.Items(0)->NFe().infNFe.ID).mid(3, 44);

    TConsulta& usada = FDados.QVendaNfe;
    usada.SetSQL("select * from VendaNfe with (noLock) where chaveNfe=:P0 and ambiente=:P1");
    usada.SetParametro(0, chave);
    usada.SetParametro(1, ambiente);
    usada.Abrir();
    for (usada.Primeiro(); !usada.Eof(); usada.Proximo()) {
      if (usada.Inteiro("Status") == 100) {
        FechaAguarde();
        Avisar(QStringLiteral("A chave para esta Nota já foi utilizada. Tente outra"));
        return false;
      }
    }

    try {
      notas.Validar();
    } catch (const std::exception& e) {
      FechaAguarde();
      Avisar("Erro ao tentar validar. \r" + QString::fromUtf8(e.what()));
      return false;
    }

    TNFe& nfe = notas.Items(0)->NFe();
    const int numero = nfe.Ide.nNF;
    FCnpjDest = Q(nfe.Dest.CNPJCPF);
    FNomeDest = Q(nfe.Dest.xNome);

    TConsulta numeroGravado(FDados,
                            "Select numNota,dtEmissao from VendaNfe with (noLock) where numNota=:P0\n"
                            "and cnpjEmitente=:P1 and ambiente=:P2");
    numeroGravado.SetParametro(0, numero);
    numeroGravado.SetParametro(1, FDados.QEmitente.Texto("Cnpj"));
    numeroGravado.SetParametro(2, ambiente);
    numeroGravado.Abrir();
    if (numeroGravado.Vazia()) {
      // Without its row the note is not sent: an authorised note must never
      // be unknown to the database.
      if (!GravarNota(venda, chave, numero, ambiente)) return false;
    }

    // Send
    FResultado.enviada = true;
    try {
      FNFe.Enviar(lote.toStdString(), false, false, false);
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      // The authority may hold the note: the row stays for the protocol query,
      // marked for the resend so that leaving the program does not take it
      // for a note still being typed.
      FechaAguarde();
      FResultado.erroEnvio = QString::fromUtf8(e.what());
      MarcarEnvioSemResposta(FDados, chave);
    } catch (const std::exception& e) {
      FechaAguarde();
      FResultado.erroEnvio = QString::fromUtf8(e.what());
      // Only a note the authority certainly did not take loses its row.
      if (notas.Count() > 0 && notas.Items(0)->NFe().procNFe.cStat == 0) ExcluirNota(numero, ambiente);
    }

    // Reply display
    const TNFeRetRecepcao& retorno = FNFe.WebServices().Retorno();
    if (Tela.MostrarRetorno) {
      Tela.MostrarRetorno(Q(retorno.RetWS()), Q(retorno.RetornoWS()), Q(retorno.xMotivo()),
                          QString::number(retorno.cStat()));
    }

    // Outcome
    const TProcNFe& proc = notas.Items(0)->NFe().procNFe;
    FResultado.cStat = proc.cStat;
    FResultado.xMotivo = Q(proc.xMotivo);
    FResultado.chave = Q(proc.chNFe);
    FResultado.protocolo = Q(proc.nProt);
    FResultado.digest = Q(proc.digVal);
    FechaAguarde();
    // The notice names the send's error, or the authority's reason when the
    // send itself did not fail.
    const QString motivo = FResultado.erroEnvio.isEmpty() && FResultado.cStat != 0
                               ? QString::number(FResultado.cStat) + " - " + FResultado.xMotivo
                               : FResultado.erroEnvio;
    const int s = FResultado.cStat;
    if (Entre(s, {100, 103, 104, 105, 150})) {
      RegistrarStatus(numero, ambiente);
      AtualizarNumeroNota();
      ImprimirDanfe();
      finalizaForm();
    } else if (Entre(s, {110, 205, 301, 302, 303})) {
      RegistrarStatus(numero, ambiente);
      AtualizarNumeroNota();
      finalizaForm();
    } else if (Entre(s, {101, 128, 135, 136, 151, 155})) {
      Aviso(motivo, {QStringLiteral("Feche o Emissor."),
                     QStringLiteral("Localize a Nota na relação e clique no ícone Atualiza Status.")});
    } else if (Entre(s, {204, 539})) {
      AcrescentarReenvio(venda, chave, numero, ambiente);
      Aviso(motivo, {QStringLiteral("Localize a Nota na relação e clique no ícone reenvia.")});
      finalizaForm();
    } else if (Entre(s, {234, 12002})) {
      Aviso(motivo, {QStringLiteral("Feche o Emissor."),
                     QStringLiteral("Localize a Nota na relação e clique no ícone reenvia.")});
    } else if (EhStatusRejeicao(QString::number(s))) {
      Aviso(motivo, {QStringLiteral("Verifique em cada aba para localizar o erro."),
                     QStringLiteral("Se for transportador, apague a informação de placas e UF")});
    } else {
      Aviso(motivo, {QString(), QString()});
    }
    return true;
  } catch (...) {
    FechaAguarde();
    throw;
  }
}

bool TEmissaoVendaProduto::GravarNota(const TDadosVendaProduto& venda, const QString& chave, int numero,
                                      const QString& /*ambiente*/) {
  NotaFiscal& nota = *FNFe.NotasFiscais().Items(0);
  const TNFe& nfe = nota.NFe();
  const QString cnpjEmitente = FDados.QEmitente.Texto("Cnpj");
  const QString ambienteNota = nfe.Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
  std::string arquivo;
  try {
    FDados.IniciarTransacao();
    TConsulta& p = FDados.QProcessa;
    p.SetSQL(
        "insert into VendaNfe (numNota,dtEmissao,Tipo,Cliente,cpfCNPJ,Status,descStatus,chaveNfe,Valor,Usuario,"
        "Protocolo,ambiente,modelo,CnpjEmitente,cfop,Estacao) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,"
        ":P11,:P12,:P13,:P14,:P15)");
    const QVariant valores[] = {numero,
                                FMontador.Relogio().date(),
                                QString(),
                                FNomeDest,
                                FCnpjDest,
                                1,
                                QStringLiteral("Em digitação"),
                                chave,
                                nfe.Total.ICMSTot.vNF.ToDouble(),  // the note's total
                                Usuario(),
                                QString(),
                                ambienteNota,
                                QStringLiteral("55"),
                                cnpjEmitente,
                                venda.cfop,
                                EstacaoAtual()};
    for (int i = 0; i < 16; ++i) p.SetParametro(i, valores[i]);
    p.Executar();
    p.SetSQL("delete from ItensVendaNfe where NumeroNota=:P0 and EmitenteNota=:P1 and AmbienteNota=:P2");
    p.SetParametro(0, numero);
    p.SetParametro(1, cnpjEmitente);
    p.SetParametro(2, ambienteNota);
    p.Executar();
    for (const TItemVendaProduto& item : venda.itens) {
      p.SetSQL(
          "insert into ItensVendaNfe (NumeroNota,CodProduto,Descricao,Qtde,Preco,TotalItems,cfop,EmitenteNota,"
          "AmbienteNota) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8)");
      const QVariant v[] = {numero,      item.Codigo, item.Descricao, item.Qtde,  item.Preco,
                            item.Total,  item.CFOP,   cnpjEmitente,   ambienteNota};
      for (int i = 0; i < 9; ++i) p.SetParametro(i, v[i]);
      p.Executar();
    }
    // The signed XML is kept only beside its row.
    arquivo = nota.CalcularNomeArquivoCompleto();
    nota.GravarXML();
    FDados.Confirmar();
  } catch (const std::exception& e) {
    if (FDados.EmTransacao()) FDados.Desfazer();
    if (!arquivo.empty()) QFile::remove(Q(arquivo));
    FechaAguarde();
    Avisar("Erro ao tentar Gravar dados da Nota no banco local. \r" + QString::fromUtf8(e.what()));
    if (Tela.HabilitarEmitir) Tela.HabilitarEmitir(true);
    if (Tela.MostrarFormaPagamento) Tela.MostrarFormaPagamento();
    return false;
  }
  FechaAguarde();
  if (Tela.HabilitarEmitir) Tela.HabilitarEmitir(true);
  if (Tela.MostrarFormaPagamento) Tela.MostrarFormaPagamento();
  return true;
}

void TEmissaoVendaProduto::ExcluirNota(int numero, const QString& ambiente) {
  TConsulta& p = FDados.QProcessa;
  p.SetSQL("delete from VendaNfe where numNota=:P0 and cnpjEmitente=:P1 and ambiente=:P2");
  p.SetParametro(0, numero);
  p.SetParametro(1, FDados.QEmitente.Texto("Cnpj"));
  p.SetParametro(2, ambiente);
  p.Executar();
}

void TEmissaoVendaProduto::AcrescentarReenvio(const TDadosVendaProduto&, const QString& chave, int numero,
                                              const QString& /*ambiente*/) {
  const TNFe& nfe = FNFe.NotasFiscais().Items(0)->NFe();
  TConsulta& p = FDados.QProcessa;
  p.SetSQL(
      "insert into VendaNfe (numNota,dtEmissao,Tipo,Cliente,cpfCNPJ,Status,descStatus,chaveNfe,Valor,Usuario,"
      "Protocolo,ambiente,modelo,CnpjEmitente) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11,:P12,:P13)");
  const QVariant v[] = {numero,
                        FMontador.Relogio().date(),
                        QString(),
                        FNomeDest,
                        FCnpjDest,
                        11,
                        QStringLiteral("Necessário reenviar"),
                        chave,
                        nfe.Total.ICMSTot.vNF.ToDouble(),
                        Usuario(),
                        QString(),
                        nfe.Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1"),
                        QStringLiteral("55"),
                        FDados.QEmitente.Texto("Cnpj")};
  for (int i = 0; i < 14; ++i) p.SetParametro(i, v[i]);
  p.Executar();
}

void TEmissaoVendaProduto::RegistrarStatus(int numero, const QString& ambiente) {
  try {
    AtualizaStatusNota(FDados, FResultado.cStat, FResultado.xMotivo, FResultado.protocolo, Usuario(),
                       FResultado.chave, FResultado.digest);
  } catch (const EVIZuDados&) {
    // An earlier attempt of this number holds the row under its own key:
    // the row follows the key the authority answered.
    TConsulta& p = FDados.QProcessa;
    p.SetSQL(
        "update VendaNfe set chaveNfe=:P0 where numNota=:P1 and cnpjEmitente=:P2 and ambiente=:P3 and "
        "Status<>100 and Status<>11");
    p.SetParametro(0, FResultado.chave);
    p.SetParametro(1, numero);
    p.SetParametro(2, FDados.QEmitente.Texto("Cnpj"));
    p.SetParametro(3, ambiente);
    p.Executar();
    AtualizaStatusNota(FDados, FResultado.cStat, FResultado.xMotivo, FResultado.protocolo, Usuario(),
                       FResultado.chave, FResultado.digest);
  }
}

void TEmissaoVendaProduto::AtualizarNumeroNota() {
  TConsulta& e = FDados.QEmitente;
  const int codigo = e.Inteiro("Codigo");
  TConsulta& p = FDados.QProcessa;
  p.SetSQL(QStringLiteral("Update Emitente set\n%1\nWhere Emitente.Codigo=:P0")
               .arg(e.Texto("Ambiente") == QLatin1String("1") ? "NumeroNFProd=NumeroNFProd+1"
                                                               : "NumeroNFHomolg=NumeroNFHomolg+1"));
  p.SetParametro(0, codigo);
  p.Executar();
  e.Abrir();
  for (e.Primeiro(); !e.Eof(); e.Proximo())
    if (e.Inteiro("Codigo") == codigo) return;
  e.Primeiro();
}

void TEmissaoVendaProduto::ImprimirDanfe() {
  QSettings opcoes(QString::fromStdString(ArquivoOpcoesDanfe), QSettings::IniFormat);
  const QString chave = Q(FNFe.WebServices().Retorno().ChaveNFe()).isEmpty()
                            ? FResultado.chave
                            : Q(FNFe.WebServices().Retorno().ChaveNFe());
  const QString edChaveAcesso = chave + "-nfe";
  FNFe.NotasFiscais().Clear();
  TVIZuNFeDANFEClass* danfe = DanfeEmissao;
  if (danfe == nullptr) return;
  FNFe.SetDANFE(danfe);
  const QString fantasia = opcoes.value("DANFE/ImpFantasia", "N").toString().toUpper();
  if (fantasia == QLatin1String("S")) danfe->ImprimeNomeFantasia = true;
  else if (fantasia == QLatin1String("N") || fantasia.isEmpty()) danfe->ImprimeNomeFantasia = false;
  const QString untrib = opcoes.value("DANFE/ImpUNTrib", "S").toString().toUpper();
  if (untrib == QLatin1String("S")) danfe->ImprimeValor = iuComercialETributavel;
  else if (untrib == QLatin1String("N") || untrib.isEmpty()) danfe->ImprimeValor = iuComercial;
  danfe->Usuario = Usuario().toStdString();
  danfe->Sistema = "VIZu NF-e";
  danfe->SetTipoDANFE(tiRetrato);
  FDados.ConsultaConfgNota();
  if (DefinirLayout) DefinirLayout(FDados.QConfAmbiente.Texto("LocalRave").trimmed().toStdString());
  danfe->SetNumCopias(1);
  const QString visualiza = FDados.QEmitente.Texto("VisualizaDANFE");
  if (visualiza == QLatin1String("V")) danfe->MostraPreview = true;
  else if (visualiza == QLatin1String("I")) danfe->MostraPreview = false;
  const QString logo = QString::fromStdString(PastaPrograma) + "logoDanfe.jpg";
  if (QFileInfo(logo).isFile()) danfe->Logo = logo.toStdString();
  const QString arquivo = RetornaPastaXml(FDados, FAmbiente().trimmed(), FMontador.Relogio().date()) +
                          edChaveAcesso + ".xml";
  FNFe.NotasFiscais().LoadFromFile(arquivo.toStdString());
  FNFe.NotasFiscais().Imprimir();
  FResultado.danfeImpressa = true;
}

void TEmissaoVendaProduto::finalizaForm() {
  TConsulta& e = FDados.QEmitente;
  const QString proximo =
      QString::number(e.Inteiro(e.Texto("Ambiente") == QLatin1String("1") ? "NumeroNFProd" : "NumeroNFHomolg"))
          .rightJustified(9, '0');
  FNFe.NotasFiscais().Clear();
  if (Tela.finalizaForm) Tela.finalizaForm(proximo);
  if (Tela.chamaRelacaoNota) Tela.chamaRelacaoNota();
}

void TEmissaoVendaProduto::Visualizar(const TDadosVendaProduto& venda) {
  if (venda.cfop.isEmpty()) {
    Avisar(QStringLiteral("Necessário informar natureza da operação"));
    return;
  }
  if (venda.destCnpjCpf.isEmpty()) {
    Avisar(QStringLiteral("Necessário Selecionar cliente"));
    return;
  }
  if (venda.itens.empty()) {
    Avisar(QStringLiteral("Necessário incluir produto(s)"));
    return;
  }
  FNFe.NotasFiscais().Clear();
  FMontador.MontarNFePrevia(venda);
  FMontador.MontarCobranca(venda);
  FNFe.NotasFiscais().GravarXML(PastaPrevia);
  if (DanfePrevia) FNFe.SetDANFE(DanfePrevia);
  FNFe.NotasFiscais().Imprimir();
}

}  // namespace vizu
