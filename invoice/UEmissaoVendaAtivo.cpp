// The fixed-asset emission road. The note's number is taken from the
// issuer's counter; the note's row and its signed XML are recorded in one
// short transaction before the send; the call to the authority runs outside
// it, so a note the authority may hold never loses its row nor its key (the
// protocol query settles it later).
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UMenu.h"
#include "app/shell/UFuncoes.h"
#include "app/shell/UMensagem.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/fiscal/UDestinoResposta.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/registries/UDocumentoCadastro.h"
#include "danfe/VIZuNFeDANFEClass.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "invoice/UVendaAtivo.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"
#include "invoice/UConversoesVenda.h"
#include "invoice/UNotaPendenteVenda.h"
#include "invoice/UValidarVenda.h"
#include "app/shell/UCamposTela.h"

namespace vizu {

namespace {

using venda::Q;

void Informacao(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
}
void Aviso(const QString& texto) { MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso); }

// The exit's field as the screen names it.
const QString kCampoSaida = QStringLiteral("Data e hora de saída");

// The screen's total, which the program itself writes ("1.234,56").
double Valor(const QString& texto) {
  try {
    return LerNumeroTela(texto);
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

QString NomeDestino(int destino) {
  return destino == 0 ? QStringLiteral("interna") : destino == 1 ? QStringLiteral("interestadual")
                                                                 : QStringLiteral("com o exterior");
}

// The note's state is the one its destination, CFOPs and rates are reckoned
// for: the header's and each item's CFOP and the destination the note
// carries (ComboBox8, or the header CFOP's in the normal regime) agree with the recipient's and the issuer's states. Each
// disagreement is refused with `falha`, naming the field.
template <typename Falha>
bool DestinoConfere(const TDadosVendaAtivo& v, const QString& ufEmitente, bool normal, Falha falha) {
  const QString ufDest = v.destUF.trimmed();
  const int esperado = ufDest == QLatin1String("EX") ? 2 : ufDest == ufEmitente ? 0 : 1;
  const QString estados =
      QStringLiteral("o destinatário é de %1 e o emitente de %2").arg(ufDest, ufEmitente);
  const int doCabecalho = DestinoDoCfop(v.cfopInicial);
  if (doCabecalho >= 0 && doCabecalho != esperado)
    return falha(QStringLiteral("CFOP %1 é de operação %2, mas %3.\rVerifique CFOP.")
                     .arg(v.cfopInicial.trimmed(), NomeDestino(doCabecalho), estados),
                 "EdtCfopInicial");
  for (std::size_t i = 0; i < v.itens.size(); ++i) {
    const int doItem = DestinoDoCfop(v.itens[i].CFOP);
    if (doItem >= 0 && doItem != esperado)
      return falha(QStringLiteral("CFOP %1 do item %2 (%3) é de operação %4, mas %5.\rVerifique CFOP.")
                       .arg(v.itens[i].CFOP.trimmed(), QString::number(i + 1), v.itens[i].Descricao,
                            NomeDestino(doItem), estados),
                   "DBGrid2");
  }
  const int daNota = DestinoDaNotaAtivo(v, normal);
  if (daNota != esperado)
    return falha(QStringLiteral("Destino da Operação: operação %1, mas %2.\rEscolha a operação %3.")
                     .arg(NomeDestino(daNota), estados, NomeDestino(esperado)),
                 "ComboBox8");
  return true;
}

}  // namespace

TEmissaoVendaAtivo::TEmissaoVendaAtivo(TVIZuNFe& nfe, TDados& dados, TMontadorNFeAtivo& montador,
                                       std::function<void()> preparar, std::function<int()> emitente,
                                       std::function<QString()> ambiente)
    : FNFe(nfe),
      FDados(dados),
      FMontador(montador),
      FPreparar(std::move(preparar)),
      FEmitente(std::move(emitente)),
      FAmbiente(std::move(ambiente)) {
  Estacao = EstacaoAtual();
}

TEmissaoVendaAtivo::~TEmissaoVendaAtivo() {
  try {
    DevolverReserva(FDados, FReserva);
  } catch (...) {
    // Leaving the program turns it back into a taken number all the same.
  }
  AtualizarRelacaoDoControle();
}

QString TEmissaoVendaAtivo::Usuario() const {
  TConsulta& u = FDados.QUsuarios;
  return u.Vazia() || u.Eof() ? QString() : u.Texto("nome");
}

bool TEmissaoVendaAtivo::Verificar(const TDadosVendaAtivo& v) {
  auto falha = [this](const QString& texto, const QString& campo) {
    Informacao(texto);
    if (!campo.isEmpty() && Tela.Focar) Tela.Focar(campo);
    return false;
  };
  if (v.tipoDocumento < 0) return falha(QStringLiteral("TIPO DE DOCUMENTO INVÁLIDO"), "ComboBox1");
  if (v.cfopInicial.isEmpty()) return falha(QStringLiteral("CFOP INVÁLIDO"), "EdtCfopInicial");
  TConsulta& e = FDados.QEmitente;
  e.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  e.SetParametro(0, FEmitente());
  e.Abrir();
  if (e.Vazia() || e.Campo("Campo_1").isNull()) {
    MsgAtencao(QStringLiteral("NECESSÁRIO INFORMAR O TIPO DE REGIME DE TRIBUTAÇÃO\r MENU CADASTROS / EMITENTE / ALTERA"));
    return false;
  }
  const QChar c = v.cfopInicial[0];
  if ((v.tipoDocumento == 0 && (c == '5' || c == '6')) || (v.tipoDocumento == 1 && (c == '1' || c == '2')))
    return falha(QStringLiteral("TIPO DE DOCUMENTO NÃO COMPATÍVEL COM CFOP"), {});
  if (v.naturezaOperacao.isEmpty()) return falha(QStringLiteral("NATUREZA DA OPERAÇÃO INVÁLIDA"), "Edit8");
  if (v.ufEmitente.isEmpty() || v.municipioEmitente.isEmpty())
    return falha(QStringLiteral("MUNICÍPIO OU UF DO EMITENTE INVÁLIDO"), "Edit9");
  if (v.destNome.isEmpty()) return falha(QStringLiteral("RAZÃO SOCIAL INDEVIDA"), "Edit14");
  if (v.destCnpjCpf.isEmpty()) return falha(QStringLiteral("VERIFIQUE CNPJ / CPF "), "Edit15");
  // A document with wrong check digits is refused by the tax authority.
  if (const QString m = MensagemCNPJouCPF(v.destCnpjCpf); !m.isEmpty()) return falha(m, "Edit15");
  if (!v.transpCnpj.trimmed().isEmpty()) {
    if (const QString m = MensagemCNPJouCPF(v.transpCnpj.trimmed()); !m.isEmpty())
      return falha("Transportador: " + m, "Edit29");
  }
  if (v.destEndereco.isEmpty()) return falha(QStringLiteral("VERIFIQUE ENDEREÇO "), "Edit17");
  if (v.destUF.isEmpty()) return falha(QStringLiteral("VERIFIQUE UF "), "Edit23");
  if (v.destMunicipio.isEmpty()) return falha(QStringLiteral("VERIFIQUE ENDEREÇO "), "Edit24");
  if (v.destBairro.isEmpty()) return falha(QStringLiteral("VERIFIQUE BAIRRO "), "Edit20");
  if (!DestinoConfere(v, e.Texto("UF").trimmed(), e.Texto("Campo_1").trimmed().left(1) == QLatin1String("0"), falha))
    return false;
  if (v.total == QLatin1String("0,00") || !(Valor(v.total) > 0))
    return falha(QStringLiteral("VERIFIQUE ÍTENS DE PRODUTOS"), "Edit25");
  if (RetiraMascara(v.clienteCep).length() != 8) {
    Aviso(QStringLiteral("CEP Destinatário Inválido"));
    return false;
  }
  if (v.destCodMunicipio.isEmpty()) return falha(QStringLiteral("CÓDIGO DO MUNICÍPIO INVÁLIDO"), "Edit36");
  // The payment as the product sale checks it, however its list was left
  // (a card dialog closed by Escape and "Emite" at once leaves no data).
  const QString pagamento = TextosPagamento()[std::clamp(v.pagamento, 0, 16)].left(2);
  if (const QString m = RecusaDoPagamento99(pagamento, v.descricaoPagamento99); !m.isEmpty()) {
    Aviso(m);
    if (Tela.Focar) Tela.Focar(QStringLiteral("cbPag"));
    return false;
  }
  if (const QString m = RecusaDoCartao(pagamento, v.cartaoTpIntegra, v.cartaoCnpj, v.cartaoAutorizacao);
      !m.isEmpty()) {
    Aviso(m);
    if (Tela.Focar) Tela.Focar(QStringLiteral("cbPag"));
    return false;
  }
  if (v.volumes.isEmpty()) {
    MsgAtencao(QStringLiteral("QUANTIDADE TOTAL INVÁLIDA.\rVEJA ABA TRANSPORTE "));
    return false;
  }
  // An exit typed, or left as offered when the screen opened, that the
  // authority would refuse against the emission's time.
  if (!v.saidaAgora) {
    if (const QString m = RecusaDaSaida(v.dataSaida, FMontador.Relogio(), kCampoSaida); !m.isEmpty())
      return falha(m, "DTDataSaida");
  }
  return true;
}

bool TEmissaoVendaAtivo::BitBtn2Click(const TDadosVendaAtivo& vendaTela) {
  // One emission at a time: "Emite" stays disabled until the road ends, and
  // no other screen's operation with the authority runs meanwhile (the
  // component's note list is shared).
  if (FEmitindo) return false;
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return false;
  FResultado = {};
  // The control screen shows the row as this attempt left it, whatever its end.
  struct TReler {
    ~TReler() { AtualizarRelacaoDoControle(); }
  } reler;
  // The note already sent for this sale comes first: one sale, one note.
  // A refused one being mended is the sale's while its row still holds it;
  // settled elsewhere meanwhile, what became of it is told first.
  ConferirNotaRecusada(FDados, FRecusada, FReserva, FPendente);
  if (FPendente.Valida()) {
    const int pendente = ResolverPendente();
    if (pendente != 0) return pendente > 0;
  }
  TDadosVendaAtivo venda = vendaTela;
  if (!Verificar(venda)) return false;
  if (!MsgConfirma(QStringLiteral("CONFIRMA EMISSÃO"))) return false;
  FEmitindo = true;
  if (Tela.HabilitarEmite) Tela.HabilitarEmite(false);
  // Once the authority has settled the note, nothing that fails afterwards
  // (its recording, the DANFE's print) offers "Emite" for it again.
  struct TFim {
    TEmissaoVendaAtivo& e;
    bool resolvida = false;
    bool finalizada = false;
    ~TFim() {
      e.FEmitindo = false;
      if (e.Tela.HabilitarEmite && (!resolvida || finalizada)) e.Tela.HabilitarEmite(true);
    }
  } fim{*this};

  FDados.QConfAmbiente.SetSQL("Select * from ConfigNfe with (noLock) where codigo=:P0");
  FDados.QConfAmbiente.SetParametro(0, 1);
  FDados.QConfAmbiente.Abrir();
  if (FPreparar) FPreparar();
  if (Danfe) FNFe.SetDANFE(Danfe);
  const std::string lote = SomenteDigitos("5");

  // Notes of this issuer whose answer never came are settled first; then
  // the number is taken, in one transaction with the issuer's counter.
  const QString cnpjEmitente = FDados.QEmitente.Texto("Cnpj");
  const QString ambiente = FAmbiente().trimmed();
  TNumeracaoNota numeracao;
  numeracao.codigoEmitente = FEmitente();
  numeracao.cnpjEmitente = cnpjEmitente;
  numeracao.ambiente = ambiente;
  numeracao.serie = venda.serie.trimmed().toInt();
  numeracao.estacao = Estacao;
  GravarRespostasGuardadas(FDados);
  // Those an ended copy of this computer sent are asked about at once.
  std::vector<TNotaNomeada> saneadas;
  SanearNotasPendentes(FDados, FNFe, cnpjEmitente, ambiente, CarenciaPendentes, &FResultado.falhasSaneamento, {},
                       Estacao, &saneadas);
  if (!FResultado.falhasSaneamento.isEmpty()) {
    Aviso(QStringLiteral("Notas pendentes não resolvidas nesta consulta à SEFAZ:\r") +
          FResultado.falhasSaneamento.join("\r"));
  }
  // What it settled of other copies' or computers' sales is told before
  // this one goes: it may be one of them, typed again.
  if (!ConfirmarEnvioAposSaneamento(FDados, saneadas, Estacao)) return false;
  if (!ReservaValida(FDados, FReserva)) FReserva = ReservarNumeroNota(FDados, numeracao);
  const QString numeroTomado = QString::number(FReserva.numero).rightJustified(9, '0');
  if (numeroTomado != venda.numero) {
    venda.numero = numeroTomado;
    if (Tela.MostrarNumero) Tela.MostrarNumero(numeroTomado);
  }

  TNotasFiscais& notas = FNFe.NotasFiscais();
  notas.Clear();
  const bool normal = FDados.QEmitente.Texto("Campo_1").trimmed().left(1) == QLatin1String("0");
  const bool montada = normal ? FMontador.MontarNFeRegimeNormal(venda) : FMontador.MontarNFeSimplesNacional(venda);
  if (!montada) return false;
  // The emission time is the note's only now: an exit that came to lie
  // before it while the question was open is refused here, not by the
  // authority.
  if (const TIde& ide = notas.Items(0)->NFe().Ide; ide.dSaiEnt != 0) {
    if (const QString m = RecusaDaSaida(DataHoraQt(ide.dSaiEnt), DataHoraQt(ide.dEmi), kCampoSaida); !m.isEmpty()) {
      Informacao(m);
      if (Tela.Focar) Tela.Focar(QStringLiteral("DTDataSaida"));
      return false;
    }
  }

  // The signature must not file the note by itself: its XML is written
  // only together with its row.
  TArquivosConfNFe& arquivos = FNFe.Configuracoes().Arquivos();
  struct TRestaurar {
    TArquivosConfNFe& a;
    bool antes;
    ~TRestaurar() { a.SalvarApenasNFeProcessadas = antes; }
  } restaurar{arquivos, arquivos.SalvarApenasNFeProcessadas};
  arquivos.SalvarApenasNFeProcessadas = true;
  notas.Assinar();
  const QString chave = Q(notas.Items(0)->NFe().infNFe.ID).mid(3, 44);
  const TNFe& nfe = notas.Items(0)->NFe();
  const QString ambienteNota = nfe.Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
  FAmbienteNota = numeracao.ambiente;  // as the note's row holds it

  // A key is used only within its issuer and environment.
  if (ChaveJaAutorizada(FDados, chave, FDados.QEmitente.Texto("Cnpj"), ambienteNota)) {
    Aviso(QStringLiteral("A chave para esta Nota já foi utilizada. Tente outra"));
    return false;
  }

  try {
    notas.Validar();
  } catch (const std::exception& ex) {
    Aviso("Erro ao tentar validar. \r" + QString::fromUtf8(ex.what()));
    return false;
  }

  if (!Gravar(venda, chave)) return false;
  // The row holds the mended note now, no longer the refused one.
  FRecusada = {};

  FResultado.enviada = true;
  const int idNota = FReserva.id;
  // Where the authorised document will be, read while the database
  // answers: the month folder of the note's own emission, where the
  // component files it, whatever day the computer's calendar shows.
  FArquivoAutorizado = RetornaPastaXml(FDados, ambiente, DataHoraQt(nfe.Ide.dEmi).date()) + chave + "-nfe.xml";
  auto recibo = [this] { return Q(FNFe.WebServices().Enviar().Recibo()); };
  try {
    const TReciboNaLinha reciboNaLinha(FDados, FNFe, idNota);
    FNFe.Enviar(lote, false, false, false);
  } catch (const EVIZuNFeSituacaoIndeterminada& ex) {
    // The authority may hold the note: its row stays for the receipt and
    // the protocol query, marked for the resend so that leaving the program
    // does not take it for a note still being typed.
    FResultado.erroEnvio = QString::fromUtf8(ex.what());
    MarcarSemResposta(FDados, idNota, ex.Recibo().empty() ? recibo() : Q(ex.Recibo()));
    GuardarPendente(chave);
    Aviso("Erro ao tentar Receber XML. \r" + FResultado.erroEnvio);
  } catch (const std::exception& ex) {
    FResultado.erroEnvio = QString::fromUtf8(ex.what());
    // A note the authority answered (denied, rejected) is told below by its
    // own code; only a send without an answer is an error of the send.
    const bool semResposta = notas.Count() == 0 || notas.Items(0)->NFe().procNFe.cStat == 0;
    if (semResposta) Aviso("Erro ao tentar Receber XML. \r" + FResultado.erroEnvio);
    // A note the authority certainly did not take stays stored, unsent,
    // for the next attempt; a batch that got its receipt was taken, and the
    // receipt and the protocol query settle its note.
    if (semResposta && recibo().isEmpty()) {
      MarcarNaoEnviada(FDados, idNota);
    } else if (semResposta) {
      MarcarSemResposta(FDados, idNota, recibo());
      GuardarPendente(chave);
    }
  }

  // From here on the database is only told the outcome: when it does not
  // answer, every statement tries the connection once (an authorised answer
  // is kept and written later), the screen is not held for minutes.
  TDados::TReaberturaBreve breve(FDados);

  const TNFeRetRecepcao& retorno = FNFe.WebServices().Retorno();
  if (Tela.MostrarRetorno)
    Tela.MostrarRetorno(Q(retorno.RetWS()), Q(retorno.RetornoWS()), Q(retorno.xMotivo()),
                        QString::number(retorno.cStat()));

  for (int i = 0; i < notas.Count(); ++i) {
    const TProcNFe& proc = notas.Items(i)->NFe().procNFe;
    FResultado.cStat = proc.cStat;
    FResultado.xMotivo = Q(proc.xMotivo);
    FResultado.chave = Q(proc.chNFe);
    FResultado.protocolo = Q(proc.nProt);
    FResultado.digest = Q(proc.digVal);
  }
  const int s = FResultado.cStat;
  const TDestinoNota destino =
      s == 0 ? TDestinoNota::Temporaria : AplicarRespostaNaLinha(FDados, idNota, s, recibo(), FResultado.xMotivo);
  const bool registra = s != 0 && (destino == TDestinoNota::Autorizada || destino == TDestinoNota::Denegada);
  // The note is authorised whatever becomes of its recording or its print:
  // the screen is finished as after a printed one, and what failed is told
  // afterwards.
  QString erroImpressao;
  if (registra) {
    FReserva = {};
    fim.resolvida = true;
    FResultado.registroPendente =
        !RegistrarResposta(FDados, {FResultado.chave, s, FResultado.xMotivo, FResultado.protocolo, Usuario(),
                                    FResultado.digest, FAmbienteNota},
                           TentativasRegistro);
    try {
      AtualizarNumeroNota();
    } catch (const std::exception&) {
      // The database is away: the screen shows the number when it is back.
    }
    if (destino == TDestinoNota::Autorizada) {
      try {
        ImprimirDanfe();
      } catch (const std::exception& ex) {
        erroImpressao = QString::fromUtf8(ex.what());
      }
    }
  } else if (destino == TDestinoNota::Recusada) {
    // Not held by the authority: the row is this sale's, for the mended
    // note under the same number.
    FRecusada = {FReserva, chave};
  } else if (destino == TDestinoNota::NumeroInutilizado) {
    // The number is voided at the authority: the next attempt takes another.
    FReserva = {};
  } else if (s != 0 && destino != TDestinoNota::Recusada) {
    // Whatever the authority holds of this key or number is settled by the
    // receipt and the protocol query before this sale is sent again.
    GuardarPendente(chave);
  }
  // Every answer but an authorisation is told to the user.
  if (s != 0 && destino != TDestinoNota::Autorizada) Aviso(QString::number(s) + " - " + FResultado.xMotivo);
  if (destino == TDestinoNota::NumeroInutilizado)
    Aviso(QStringLiteral("O número %1 está inutilizado na SEFAZ: clique em Emite novamente, a nota receberá outro "
                         "número.")
              .arg(venda.numero));
  if (registra) {
    finalizaForm();
    // The screen now holds a new note: "Emite" serves it.
    fim.finalizada = true;
  }
  if (FResultado.registroPendente) {
    Aviso(QStringLiteral("NF-e %1 autorizada; registro pendente.\rO banco de dados não respondeu: a autorização foi "
                         "guardada e será gravada quando a conexão voltar. Não emita esta venda novamente.")
              .arg(FResultado.chave));
  }
  if (!erroImpressao.isEmpty()) {
    Aviso(QStringLiteral("NF-e %1 autorizada, mas o DANFE não foi impresso:\r").arg(FResultado.chave) + erroImpressao +
          QStringLiteral("\rCorrija a impressão do DANFE, localize a Nota na relação e clique no ícone Reimpressão."));
  }
  return true;
}

bool TEmissaoVendaAtivo::Gravar(const TDadosVendaAtivo& venda, const QString& chave) {
  NotaFiscal& nota = *FNFe.NotasFiscais().Items(0);
  const TNFe& nfe = nota.NFe();
  std::string arquivo;
  bool arquivoNovo = false;
  try {
    FDados.IniciarTransacao();
    TNumeracaoNota numeracao;
    numeracao.codigoEmitente = FEmitente();
    numeracao.cnpjEmitente = FDados.QEmitente.Texto("Cnpj");
    numeracao.ambiente = nfe.Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
    numeracao.serie = nfe.Ide.serie;
    numeracao.estacao = Estacao;
    TLinhaNota linha;
    linha.chave = chave;
    // The customer's name, also in homologation (the note carries the
    // authority's test text there).
    linha.cliente = venda.destNome.trimmed().isEmpty() ? Q(nfe.Dest.xNome) : venda.destNome.trimmed();
    linha.cpfCnpj = Q(nfe.Dest.CNPJCPF);
    linha.valor = Valor(venda.total);
    linha.usuario = Usuario();
    linha.emissao = DataHoraQt(nfe.Ide.dEmi);  // the moment the note carries
    GravarNotaReservada(FDados, FReserva, numeracao, linha, nullptr);
    arquivo = nota.CalcularNomeArquivoCompleto();
    // A file already there (an authorised document of this key, which the
    // save never writes over, or the note of an earlier attempt) is not
    // this emission's to remove when the commit fails.
    arquivoNovo = !QFileInfo::exists(Q(arquivo));
    nota.GravarXML();
    FDados.Confirmar();
  } catch (const std::exception& ex) {
    if (FDados.EmTransacao()) FDados.Desfazer();
    // A commit whose fate the database could not tell may have kept the
    // row: its signed XML stays beside it.
    if (arquivoNovo && !arquivo.empty() && dynamic_cast<const EVIZuDadosIncerto*>(&ex) == nullptr)
      QFile::remove(Q(arquivo));
    FReserva = {};
    Aviso("Erro ao tentar Receber XML. \r" + QString::fromUtf8(ex.what()));
    return false;
  }
  return true;
}

void TEmissaoVendaAtivo::GuardarPendente(const QString& chave) {
  if (FReserva.Valida()) FPendente = {FReserva, chave};
  FReserva = {};
}

int TEmissaoVendaAtivo::ResolverPendente() {
  FEmitindo = true;
  if (Tela.HabilitarEmite) Tela.HabilitarEmite(false);
  TNotaPendenteResolvida r;
  {
    struct TFim {
      TEmissaoVendaAtivo& e;
      ~TFim() {
        FechaAguarde();
        e.FEmitindo = false;
        if (e.Tela.HabilitarEmite) e.Tela.HabilitarEmite(true);
      }
    } fim{*this};
    MostraAguarde(QStringLiteral("Consultando a NF-e enviada desta venda"));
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
      QString erroImpressao;
      if (r.desfecho == TDesfechoPendente::Denegada) {
        Aviso(MensagemNotaPendente(r, QStringLiteral("Emite")));
      } else {
        Informacao(MensagemNotaPendente(r, QStringLiteral("Emite")));
        FDados.QConfAmbiente.SetSQL("Select * from ConfigNfe with (noLock) where codigo=:P0");
        FDados.QConfAmbiente.SetParametro(0, 1);
        FDados.QConfAmbiente.Abrir();
        FArquivoAutorizado = RetornaPastaXml(FDados, FAmbiente().trimmed(), r.emissao) + r.chave + "-nfe.xml";
        try {
          ImprimirDanfe();
        } catch (const std::exception& ex) {
          erroImpressao = QString::fromUtf8(ex.what());
        }
      }
      finalizaForm();
      if (!erroImpressao.isEmpty()) {
        Aviso(QStringLiteral("NF-e %1 autorizada, mas o DANFE não foi impresso:\r").arg(r.chave) + erroImpressao +
              QStringLiteral("\rCorrija a impressão do DANFE, localize a Nota na relação e clique no ícone "
                             "Reimpressão."));
      }
      return 1;
    }
    case TDesfechoPendente::Devolvida:
      // Refused: the mended note goes under the same number.
      FReserva = FPendente.reserva;
      FRecusada = FPendente;
      FPendente = {};
      Aviso(MensagemNotaPendente(r, QStringLiteral("Emite")));
      return -1;
    case TDesfechoPendente::Perdida:
    case TDesfechoPendente::Liberada:
      // Nothing of the row is this sale's (its number lost, or the note
      // cancelled): told, and the sale goes on as a new note.
      FPendente = {};
      Informacao(MensagemNotaPendente(r, QStringLiteral("Emite")));
      return 0;
    case TDesfechoPendente::Pendente:
      break;
  }
  Aviso(MensagemNotaPendente(r, QStringLiteral("Emite")));
  return -1;
}

void TEmissaoVendaAtivo::AtualizarNumeroNota() {
  TConsulta& e = FDados.QEmitente;
  e.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  e.SetParametro(0, FEmitente());
  e.Abrir();
}

void TEmissaoVendaAtivo::ImprimirDanfe() {
  // The note this road settled (its send, or its protocol query).
  QString chave = FResultado.chave;
  if (chave.isEmpty()) chave = Q(FNFe.WebServices().Retorno().ChaveNFe());
  const QString edChaveAcesso = chave + "-nfe";
  if (Tela.ChaveImpressa) Tela.ChaveImpressa(edChaveAcesso);
  FNFe.NotasFiscais().Clear();
  if (Danfe == nullptr) return;
  FNFe.SetDANFE(Danfe);
  Danfe->Usuario = Usuario().toStdString();
  Danfe->Sistema = "VIZu Sistemas";
  Danfe->SetTipoDANFE(tiRetrato);
  Danfe->SetNumCopias(1);
  const QString visualiza = FDados.QEmitente.Texto("VisualizaDANFE");
  if (visualiza == QLatin1String("V")) Danfe->MostraPreview = true;
  else if (visualiza == QLatin1String("I")) Danfe->MostraPreview = false;
  const QString logo = QString::fromStdString(PastaPrograma) + "logoDanfe.jpg";
  if (!PastaPrograma.empty() && QFileInfo(logo).isFile()) Danfe->Logo = logo.toStdString();
  if (DefinirLayout) DefinirLayout(FDados.QConfAmbiente.Texto("LocalRave").toStdString());
  // Read where the note was filed: the month of its emission, which its
  // key also carries.
  const QString arquivo =
      FArquivoAutorizado.isEmpty()
          ? RetornaPastaXml(FDados, FAmbiente().trimmed(), MesDaChaveNota(chave)) + edChaveAcesso + ".xml"
          : FArquivoAutorizado;
  FNFe.NotasFiscais().LoadFromFile(arquivo.toStdString());
  FNFe.NotasFiscais().Imprimir();
  FResultado.danfeImpressa = true;
}

void TEmissaoVendaAtivo::finalizaForm() {
  TConsulta& e = FDados.QEmitente;
  const QString amb = e.Texto("Ambiente");
  QString numero;
  if (amb == QLatin1String("1")) numero = QString::number(e.Inteiro("NumeroNFProd")).rightJustified(9, '0');
  else if (amb == QLatin1String("2")) numero = QString::number(e.Inteiro("NumeroNFHomolg")).rightJustified(9, '0');
  FNFe.NotasFiscais().Clear();
  if (Tela.finalizaForm) Tela.finalizaForm(numero);
  if (Tela.chamarelacaoNota) Tela.chamarelacaoNota();
}

}  // namespace vizu
