// The product-sale emission road. The note's number is taken from the
// issuer's counter, its row and XML written before the send and settled
// after the answer; a send that may have reached the authority never loses
// its row nor its key, so the protocol query can settle it later.
#include "invoice/UEmissaoVendaProduto.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <exception>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/shell/UMenu.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/fiscal/UDestinoResposta.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/fiscal/URespostasGuardadas.h"
#include "app/shell/UMensagem.h"
#include "danfe/VIZuNFeDANFEClass.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UNotaPendenteVenda.h"
#include "invoice/UValidarVenda.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"
#include "invoice/UConversoesVenda.h"

namespace vizu {

namespace {

using venda::Avisar;

using venda::Q;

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
      FAmbiente(std::move(ambiente)) {
  Estacao = EstacaoAtual();
}

TEmissaoVendaProduto::~TEmissaoVendaProduto() {
  try {
    DevolverReserva(FDados, FReserva);
  } catch (...) {
    // Leaving the program turns it back into a taken number all the same.
  }
  AtualizarRelacaoDoControle();
}

TNumeracaoNota TEmissaoVendaProduto::Numeracao(const TDadosVendaProduto& venda, const QString& ambiente) const {
  TNumeracaoNota n;
  n.codigoEmitente = FDados.QEmitente.Inteiro("Codigo");
  n.cnpjEmitente = FDados.QEmitente.Texto("Cnpj");
  n.ambiente = ambiente;
  n.modelo = QStringLiteral("55");
  n.serie = venda.serie.trimmed().toInt();
  n.estacao = Estacao;
  return n;
}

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
  // A second "Emitir" (a click or Enter let through while this note waits on
  // the authority or the database) is not a second note: it is ignored, as
  // is any other operation with the authority meanwhile.
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return false;
  FResultado = {};
  // The control screen shows the row as this attempt left it, whatever its end.
  struct TReler {
    ~TReler() { AtualizarRelacaoDoControle(); }
  } reler;
  auto habilitar = [this](bool b) {
    if (Tela.HabilitarEmitir) Tela.HabilitarEmitir(b);
  };
  if (DanfeEmissao) FNFe.SetDANFE(DanfeEmissao);
  // The note already sent for this sale comes first: one sale, one note.
  // A refused one being mended is the sale's while its row still holds it;
  // settled elsewhere meanwhile, what became of it is told first.
  ConferirNotaRecusada(FDados, FRecusada, FReserva, FPendente);
  if (FPendente.Valida()) {
    const int pendente = ResolverPendente();
    if (pendente != 0) return pendente > 0;
  }
  ValidarDigitacao(venda, FDados, FMontador.Relogio());
  if (!MsgConfirma(QStringLiteral("CONFIRMA EMISSÃO"))) return false;

  struct TOcupada {
    const std::function<void(bool)>& ocupar;
    explicit TOcupada(const std::function<void(bool)>& f) : ocupar(f) {
      if (ocupar) ocupar(true);
    }
    ~TOcupada() {
      if (ocupar) ocupar(false);
    }
  } ocupada{Tela.Ocupada};
  MostraAguarde(QStringLiteral("Gerando e Enviando a NF-e"));
  habilitar(false);
  // The screen's actions come back when the road ends, whatever its end;
  // a failure after the note was settled leaves them as the settling did.
  bool resolvida = false;
  struct TFim {
    const std::function<void(bool)>& habilitar;
    bool& resolvida;
    ~TFim() {
      if (habilitar && !(resolvida && std::uncaught_exceptions() > 0)) habilitar(true);
    }
  } fim{Tela.HabilitarEmitir, resolvida};
  const QString ambiente = FAmbiente().trimmed();
  // Once the authority has settled the note, nothing that fails afterwards
  // (the DANFE's print) may offer "Emitir" for it again.
  try {
    FDados.QConfAmbiente.SetSQL("Select * from ConfigNfe with (noLock)");
    FDados.QConfAmbiente.Abrir();
    if (FDados.QConfAmbiente.Vazia()) {
      FechaAguarde();
      Avisar(QStringLiteral("Arquivo de configuração da Nota fiscal vazio\rClique em Menu / Sistema /Parâmetros da NF-e"));
      habilitar(true);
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

    // Answers kept while the database was away are written first; then
    // notes of this issuer whose answer never came are settled: their
    // numbers are never taken again. What could not be settled is told.
    GravarRespostasGuardadas(FDados);
    // Those an ended copy of this computer sent are asked about at once.
    std::vector<TNotaNomeada> saneadas;
    SanearNotasPendentes(FDados, FNFe, FDados.QEmitente.Texto("Cnpj"), ambiente, CarenciaPendentes,
                         &FResultado.falhasSaneamento, {}, Estacao, &saneadas);
    if (!FResultado.falhasSaneamento.isEmpty()) {
      Aviso(QStringLiteral("Notas pendentes não resolvidas nesta consulta à SEFAZ:"), FResultado.falhasSaneamento);
    }
    // What it settled of other copies' or computers' sales is told before
    // this one goes: it may be one of them, typed again.
    if (!ConfirmarEnvioAposSaneamento(FDados, saneadas, Estacao)) {
      FechaAguarde();
      return false;
    }
    MostraAguarde(QStringLiteral("Gerando e Enviando a NF-e"));

    // The number is taken now, in one transaction with the counter; the
    // screen keeps it across attempts until a note of it may have reached
    // the authority.
    if (!ReservaValida(FDados, FReserva)) FReserva = ReservarNumeroNota(FDados, Numeracao(venda, ambiente));
    const QString numeroTomado = QString::number(FReserva.numero).rightJustified(9, '0');
    if (numeroTomado != venda.numeroNota) {
      venda.numeroNota = numeroTomado;
      if (Tela.MostrarNumero) Tela.MostrarNumero(numeroTomado);
    }
    const QString lote = Q(SomenteDigitos(venda.numeroNota.toStdString()));
    FMontador.MontarNFe(venda);
    TNotasFiscais& notas = FNFe.NotasFiscais();
    // The emission time is the note's only now: an exit that came to lie
    // before it while the question was open is refused here, not by the
    // authority.
    if (const TIde& ide = notas.Items(0)->NFe().Ide; ide.dSaiEnt != 0) {
      const QString m =
          RecusaDaSaida(DataHoraQt(ide.dSaiEnt), DataHoraQt(ide.dEmi), QStringLiteral("Data/Hora saída"));
      if (!m.isEmpty()) {
        FechaAguarde();
        Avisar(m);
        throw EAbortSilencioso(QStringLiteral("Edit73"), QStringLiteral("Dados da NF-e"));
      }
    }
    notas.Assinar();
    const QString chave = Q(notas.Items(0)->NFe().infNFe.ID).mid(3, 44);

    if (ChaveJaAutorizada(FDados, chave, FDados.QEmitente.Texto("Cnpj"), ambiente)) {
      FechaAguarde();
      Avisar(QStringLiteral("A chave para esta Nota já foi utilizada. Tente outra"));
      habilitar(true);
      return false;
    }

    try {
      notas.Validar();
    } catch (const std::exception& e) {
      FechaAguarde();
      Avisar("Erro ao tentar validar. \r" + QString::fromUtf8(e.what()));
      // What was typed stays on the screen: once mended, the note goes again.
      habilitar(true);
      return false;
    }

    TNFe& nfe = notas.Items(0)->NFe();
    FCnpjDest = Q(nfe.Dest.CNPJCPF);
    FNomeDest = Q(nfe.Dest.xNome);

    // Without its row the note is not sent: an authorised note must never
    // be unknown to the database.
    if (!GravarNota(venda, chave, ambiente)) return false;
    // The row holds the mended note now, no longer the refused one.
    FRecusada = {};

    // Send
    FResultado.enviada = true;
    const int idNota = FReserva.id;
    // Where the authorised document will be, read while the database
    // answers: the month folder of the note's own emission, where the
    // component files it, whatever day the computer's calendar shows.
    FArquivoAutorizado = RetornaPastaXml(FDados, ambiente, DataHoraQt(nfe.Ide.dEmi).date()) + chave + "-nfe.xml";
    auto recibo = [this] { return Q(FNFe.WebServices().Enviar().Recibo()); };
    try {
      const TReciboNaLinha reciboNaLinha(FDados, FNFe, idNota);
      FNFe.Enviar(lote.toStdString(), false, false, false);
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      // The authority may hold the note: the row stays for the receipt and
      // the protocol query, marked for the resend so that leaving the
      // program does not take it for a note still being typed.
      FechaAguarde();
      FResultado.erroEnvio = QString::fromUtf8(e.what());
      MarcarSemResposta(FDados, idNota, e.Recibo().empty() ? recibo() : Q(e.Recibo()));
      GuardarPendente(chave);
    } catch (const std::exception& e) {
      FechaAguarde();
      FResultado.erroEnvio = QString::fromUtf8(e.what());
      // Refused before the authority took anything: the note stays stored,
      // unsent, for the next attempt. A batch that got its receipt was
      // taken: whatever failed after that, the receipt and the protocol
      // query settle the note.
      if (notas.Count() > 0 && notas.Items(0)->NFe().procNFe.cStat == 0) {
        if (recibo().isEmpty()) {
          MarcarNaoEnviada(FDados, idNota);
        } else {
          MarcarSemResposta(FDados, idNota, recibo());
          GuardarPendente(chave);
        }
      }
    }

    // From here on the database is only told the outcome: when it does not
    // answer, every statement tries the connection once (an authorised
    // answer is kept and written later), the screen is not held for minutes.
    TDados::TReaberturaBreve breve(FDados);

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
    if (s == 0) {
      // No answer about the note: the send's error, the row as set above.
      Aviso(motivo, {QString(), QString()});
      return true;
    }
    switch (AplicarRespostaNaLinha(FDados, idNota, s, recibo(), FResultado.xMotivo)) {
      case TDestinoNota::Autorizada: {
        FReserva = {};
        resolvida = true;
        const bool registrada = RegistrarStatus();
        if (registrada) AtualizarNumeroNota();
        // The note is authorised whatever becomes of its print: the screen
        // is finished as after a printed one (never left offering "Emitir"
        // for it), and the failed print is told afterwards.
        const QString erroImpressao = ImprimirDanfeAutorizada();
        finalizaForm();
        if (!registrada) {
          AvisoAutorizada(QStringLiteral("NF-e %1 autorizada; registro pendente.\r").arg(FResultado.chave) +
                          QStringLiteral("O banco de dados não respondeu: a autorização foi guardada e será gravada "
                                         "quando a conexão voltar.\rNão emita esta venda novamente."));
        }
        AvisarDanfeNaoImpresso(FResultado.chave, erroImpressao);
        break;
      }
      case TDestinoNota::Denegada:
        FReserva = {};
        resolvida = true;
        if (RegistrarStatus()) {
          AtualizarNumeroNota();
        } else {
          Aviso(QStringLiteral("NF-e %1: %2; registro pendente.").arg(FResultado.chave, motivo), {});
        }
        finalizaForm();
        break;
      case TDestinoNota::EventoNaChave:
        // What the authority holds of this key is settled by the protocol
        // query, before this sale is sent again.
        GuardarPendente(chave);
        Aviso(motivo, {QStringLiteral("Feche o Emissor."),
                       QStringLiteral("Localize a Nota na relação e clique no ícone Atualiza Status.")});
        break;
      case TDestinoNota::EmProcessamento:
      case TDestinoNota::NumeroEmUso:
        // The batch was taken, or the number is held at the authority: the
        // row waits for the receipt and the resend's protocol query; it is
        // never doubled.
        FReserva = {};
        resolvida = true;
        Aviso(motivo, {QStringLiteral("Localize a Nota na relação e clique no ícone reenvia.")});
        AtualizarNumeroNota();
        finalizaForm();
        break;
      case TDestinoNota::NumeroInutilizado:
        // The number was voided at the authority: it is marked so, and the
        // next "Emitir" takes a new one.
        FReserva = {};
        Aviso(motivo, {QStringLiteral("O número %1 está inutilizado na SEFAZ.").arg(venda.numeroNota),
                       QStringLiteral("Clique em Emitir novamente: a nota receberá outro número.")});
        break;
      case TDestinoNota::NaoRecebida:
      case TDestinoNota::Temporaria:
        GuardarPendente(chave);
        Aviso(motivo, {QStringLiteral("Feche o Emissor."),
                       QStringLiteral("Localize a Nota na relação e clique no ícone reenvia.")});
        break;
      case TDestinoNota::Recusada:
        // Refused with a definite answer: the note is not held, and the
        // same number serves the corrected note; the row is this sale's.
        FRecusada = {FReserva, chave};
        Aviso(motivo, {QStringLiteral("Verifique em cada aba para localizar o erro."),
                       QStringLiteral("Se for transportador, apague a informação de placas e UF")});
        break;
    }
    return true;
  } catch (...) {
    // A build stopped by a typing mistake: the screen keeps what was typed
    // and "Emitir" serves the mended note.
    FechaAguarde();
    if (!resolvida) habilitar(true);
    throw;
  }
}

QString TEmissaoVendaProduto::ImprimirDanfeAutorizada() {
  try {
    ImprimirDanfe();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

void TEmissaoVendaProduto::AvisarDanfeNaoImpresso(const QString& chave, const QString& erro) {
  if (erro.isEmpty()) return;
  AvisoAutorizada(QStringLiteral("NF-e %1 autorizada, mas o DANFE não foi impresso:\r").arg(chave) + erro +
                  QStringLiteral("\rCorrija a impressão do DANFE, localize a Nota na relação e clique no ícone "
                                 "Reimpressão."));
}

void TEmissaoVendaProduto::AvisoAutorizada(const QString& texto) {
  // An authorised note is never told under the refusal notice's heading
  // ("Nota Fiscal Não Aprovada."): what is left to do about it is a plain
  // warning.
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
}

void TEmissaoVendaProduto::GuardarPendente(const QString& chave) {
  FPendente = {FReserva, chave};
  FReserva = {};
}

int TEmissaoVendaProduto::ResolverPendente() {
  // The screen takes no click or key while the authority is asked.
  struct TOcupada {
    const std::function<void(bool)>& ocupar;
    explicit TOcupada(const std::function<void(bool)>& f) : ocupar(f) {
      if (ocupar) ocupar(true);
      MostraAguarde(QStringLiteral("Consultando a NF-e enviada desta venda"));
    }
    ~TOcupada() {
      FechaAguarde();
      if (ocupar) ocupar(false);
    }
  };
  TNotaPendenteResolvida r;
  {
    TOcupada ocupada{Tela.Ocupada};
    if (FPreparar) FPreparar();
    r = ResolverNotaPendente(FDados, FNFe, FPendente, FAmbiente().trimmed());
  }
  switch (r.desfecho) {
    case TDesfechoPendente::Autorizada:
    case TDesfechoPendente::Denegada: {
      FPendente = {};
      ResultadoDaNotaPendente(FResultado, r);
      if (Tela.MostrarNumero) Tela.MostrarNumero(r.numero);
      AtualizarNumeroNota();
      if (r.desfecho == TDesfechoPendente::Denegada) {
        Aviso(MensagemNotaPendente(r, QStringLiteral("Emitir")), {});
        finalizaForm();
        return 1;
      }
      MensagemDialogo(MensagemNotaPendente(r, QStringLiteral("Emitir")), mbOk, QStringLiteral("Informação"),
                      TTipoDialogo::Informacao);
      FArquivoAutorizado = RetornaPastaXml(FDados, FAmbiente().trimmed(), r.emissao) + r.chave + "-nfe.xml";
      const QString erroImpressao = ImprimirDanfeAutorizada();
      finalizaForm();
      AvisarDanfeNaoImpresso(r.chave, erroImpressao);
      return 1;
    }
    case TDesfechoPendente::Devolvida:
      // Refused: the mended note goes under the same number.
      FReserva = FPendente.reserva;
      FRecusada = FPendente;
      FPendente = {};
      Aviso(MensagemNotaPendente(r, QStringLiteral("Emitir")),
            {QStringLiteral("Verifique em cada aba para localizar o erro.")});
      return -1;
    case TDesfechoPendente::Perdida:
    case TDesfechoPendente::Liberada:
      // Nothing of the row is this sale's (its number lost, or the note
      // cancelled): told, and the sale goes on as a new note.
      FPendente = {};
      MensagemDialogo(MensagemNotaPendente(r, QStringLiteral("Emitir")), mbOk, QStringLiteral("Informação"),
                      TTipoDialogo::Informacao);
      return 0;
    case TDesfechoPendente::Pendente:
      break;
  }
  Aviso(MensagemNotaPendente(r, QStringLiteral("Emitir")), {});
  return -1;
}

bool TEmissaoVendaProduto::GravarNota(const TDadosVendaProduto& venda, const QString& chave,
                                      const QString& ambiente) {
  NotaFiscal& nota = *FNFe.NotasFiscais().Items(0);
  const TNFe& nfe = nota.NFe();
  const QString ambienteNota = nfe.Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
  std::string arquivo;
  bool arquivoNovo = false;
  try {
    FDados.IniciarTransacao();
    TLinhaNota linha;
    linha.chave = chave;
    // The customer's name, also in homologation, where the note itself
    // carries the authority's test text in its place.
    linha.cliente = venda.destNome.trimmed().isEmpty() ? FNomeDest : venda.destNome.trimmed();
    linha.cpfCnpj = FCnpjDest;
    linha.valor = nfe.Total.ICMSTot.vNF.ToDouble();  // the note's total
    linha.usuario = Usuario();
    linha.cfop = venda.cfop;
    linha.emissao = DataHoraQt(nfe.Ide.dEmi);  // the moment the note carries
    std::vector<TItemNota> itens;
    for (const TItemVendaProduto& item : venda.itens)
      itens.push_back(
          {item.Codigo, item.Descricao, item.Qtde.ToDouble(), item.Preco.ToDouble(), item.Total.ToDouble(), item.CFOP});
    TNumeracaoNota numeracao = Numeracao(venda, ambiente);
    numeracao.ambiente = ambienteNota;
    FAmbienteNota = ambiente;  // as the note's row holds it (its reservation)
    GravarNotaReservada(FDados, FReserva, numeracao, linha, &itens);
    // The signed XML is kept only beside its row.
    arquivo = nota.CalcularNomeArquivoCompleto();
    // A file already there (an authorised document of this key, which the
    // save never writes over, or the note of an earlier attempt) is not
    // this emission's to remove when the commit fails.
    arquivoNovo = !QFileInfo::exists(Q(arquivo));
    nota.GravarXML();
    FDados.Confirmar();
  } catch (const std::exception& e) {
    if (FDados.EmTransacao()) FDados.Desfazer();
    // A commit whose fate the database could not tell may have kept the
    // row: its signed XML stays beside it.
    if (arquivoNovo && !arquivo.empty() && dynamic_cast<const EVIZuDadosIncerto*>(&e) == nullptr)
      QFile::remove(Q(arquivo));
    // A number another program took over is not this screen's any more.
    FReserva = {};
    FechaAguarde();
    Avisar("Erro ao tentar Gravar dados da Nota no banco local. \r" + QString::fromUtf8(e.what()));
    if (Tela.HabilitarEmitir) Tela.HabilitarEmitir(true);
    if (Tela.MostrarFormaPagamento) Tela.MostrarFormaPagamento();
    return false;
  }
  // The wait window goes, but the screen's actions stay off: the send is
  // still to come.
  FechaAguarde();
  if (Tela.MostrarFormaPagamento) Tela.MostrarFormaPagamento();
  return true;
}

bool TEmissaoVendaProduto::RegistrarStatus() {
  FResultado.registroPendente =
      !RegistrarResposta(FDados, {FResultado.chave, FResultado.cStat, FResultado.xMotivo, FResultado.protocolo,
                                  Usuario(), FResultado.digest, FAmbienteNota},
                         TentativasRegistro);
  return !FResultado.registroPendente;
}

void TEmissaoVendaProduto::AtualizarNumeroNota() {
  TConsulta& e = FDados.QEmitente;
  const int codigo = e.Inteiro("Codigo");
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
  // The layout as read before the send when the database does not answer
  // now: an authorised note is printed all the same.
  try {
    FDados.ConsultaConfgNota();
  } catch (const std::exception&) {
  }
  if (DefinirLayout) DefinirLayout(FDados.QConfAmbiente.Texto("LocalRave").trimmed().toStdString());
  danfe->SetNumCopias(1);
  const QString visualiza = FDados.QEmitente.Texto("VisualizaDANFE");
  if (visualiza == QLatin1String("V")) danfe->MostraPreview = true;
  else if (visualiza == QLatin1String("I")) danfe->MostraPreview = false;
  const QString logo = QString::fromStdString(PastaPrograma) + "logoDanfe.jpg";
  if (QFileInfo(logo).isFile()) danfe->Logo = logo.toStdString();
  // Read where the note was filed: the month of its emission, which its
  // key also carries.
  const QString arquivo = FArquivoAutorizado.isEmpty()
                              ? RetornaPastaXml(FDados, FAmbiente().trimmed(), MesDaChaveNota(chave)) + edChaveAcesso +
                                    ".xml"
                              : FArquivoAutorizado;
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
