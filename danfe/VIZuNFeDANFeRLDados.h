// What the built-in DANFE forms print, computed apart from any drawing: the
// status marks and identification texts, the issuer, recipient and transport
// texts, the sizes of the grids and item columns, and the split of the
// additional text between page 1 and its continuation box.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/fscNFe.h"
#include "webservices/messages/fscEnvEventoNFe.h"
#include "webservices/messages/fscInutNFe.h"

namespace vizu {

// Which form the identification texts are for: the landscape form numbers
// and marks a few things differently.
enum class TFormaDANFe { Retrato, Paisagem };

// Texts and visibility of the header, the status marks, the protocol cell
// and the contingency notices of one note.
struct TIdentificacaoDANFe {
  std::string Chave;            // the key's 44 digits
  std::string ChaveFormatada;   // groups of four
  std::string Numero;           // "Nº 000000123" (landscape "Nº 000.000.123")
  std::string Serie;            // "SÉRIE 001" (landscape "SÉRIE 1")
  std::string NatOp;
  std::string TipoNF;           // "0" entry, "1" exit
  std::string DataEmissao;
  std::string DataSaida;
  std::string HoraSaida;

  bool StatusVisivel = true;    // the big text under the key's bar code
  std::string StatusTexto;
  bool FaixaVisivel = false;    // grey "NF-e CANCELADA" / "NF-e DENEGADA" box
  std::string FaixaTexto;
  std::string LegendaProtocolo = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
  bool ProtocoloVisivel = true;  // caption and value of the protocol cell
  std::string ValorProtocolo;
  int LinhasPortal = 0;          // portal lines shown: 0, 2 or 3
  bool SegundaBarraVisivel = false;
  std::string ChaveContingencia;  // 36 digits, FS and FS-DA
  bool AvisoContingenciaVisivel = false;
  std::string AvisoContingencia;
  std::string LinhaEntradaContingencia;
  bool MarcaVisivel = false;     // big mark over the additional data
  std::string MarcaTexto;
};

// The identification, status and contingency steps. `protocoloComponente`
// is the protocol text given to the DANFE component; `chaveContingencia`
// the 36 digits the NF-e component makes for FS and FS-DA notes.
TIdentificacaoDANFe MontarIdentificacaoDANFe(const TNFe& nfe, bool cancelada,
                                             std::string_view protocoloComponente,
                                             std::string_view chaveContingencia,
                                             TFormaDANFe forma = TFormaDANFe::Retrato);

// "RECEBEMOS DE <name> OS PRODUTOS / SERVIÇOS ..." from the stub template.
extern const char* const kModeloRecebemosDe;
std::string TextoRecebemosDe(std::string_view xNome);
// The stub summary: the given text, or emission date, recipient and total.
std::string TextoResumoCanhoto(const TNFe& nfe, std::string_view textoResumo);

// The issuer's address memo, one entry per line.
std::vector<std::string> LinhasEnderecoEmitente(const TNFe& nfe, std::string_view site,
                                                std::string_view email,
                                                TFormaDANFe forma = TFormaDANFe::Retrato);
// xLgr + ", " + nro (unless "0") + complement joined by `juntaCpl`.
std::string EnderecoComNumero(std::string_view xLgr, std::string_view nro, std::string_view xCpl,
                              std::string_view juntaCpl);
// The recipient's CNPJ/CPF cell: the foreign id when there is one.
std::string DocumentoDestinatario(const TDest& dest);
// Date and time texts of the recipient box; an unset date prints empty.
std::string DataOuVazio(TDateTime dt);
std::string DataHoraOuVazio(TDateTime dt);
// The exit time: the time of dSaiEnt (2.00: hSaiEnt), empty at midnight/zero.
std::string HoraSaidaEntrada(const TNFe& nfe);

// One filled slot of the duplicates or payments grid.
struct TCelulaGrade {
  std::string Numero;       // duplicate number or payment description
  std::string Vencimento;   // duplicates only
  std::string Valor;
};
// A grid of slots in rows of `porLinha`: the box and band heights follow the
// rows that are filled.
struct TGrade {
  std::vector<TCelulaGrade> Celulas;
  int Linhas = 0;
  int AlturaCaixa = 0;
  int AlturaBanda = 0;
};
// Duplicates: at most `maximo` slots, `porLinha` per row, rows `passo` apart.
TGrade MontarGradeDuplicatas(const TNFe& nfe, int maximo, int porLinha, int passo,
                             int extraBanda);
// Payments: descriptions cut to 22 characters.
TGrade MontarGradePagamentos(const TNFe& nfe, int maximo, int porLinha, int passo,
                             int extraBanda);
// The duplicates and payments past the first `maximo` (those the grid has
// no slot for), one per line under their own heading, for the continuation
// of the additional information; empty when all fit.
std::string DuplicatasExcedentes(const TNFe& nfe, int maximo);
std::string PagamentosExcedentes(const TNFe& nfe, int maximo);
// Box height of a grid of `linhas` rows: 27, then `passo` more for each row.
int AlturaCaixaGrade(int linhas, int passo);

// The invoice strip.
struct TFaturaDANFe {
  bool Visivel = false;
  std::string LegendaPagamento;  // "PAGAMENTO" caption, emptied from 4.00
  std::string Pagamento;         // first cell
  bool ComNumero = false;        // captions and values of nFat shown
  std::string Numero, ValorOriginal, ValorDesconto, ValorLiquido;
};
// `paisagem` writes "PAGAMENTO À VISTA"; `simplificado` the simplified form's
// "Fatura" from layout 4.00.
TFaturaDANFe MontarFaturaDANFe(const TNFe& nfe, bool exibeCampoFatura,
                               TFormaDANFe forma = TFormaDANFe::Retrato,
                               bool simplificado = false);

// Cells of the tax box's first row: left edges of the dividers and whether
// the approximate-taxes cell is shown.
struct TLinhaImpostos {
  bool TributosVisivel = false;
  std::vector<int> Divisores;  // five dividers of the first row
};
// With the cell shown the fourth divider stays and the earlier ones lie
// `passoComTributos` apart; without it they lie `passoSemTributos` apart
// before the fifth.
TLinhaImpostos MontarLinhaImpostos(double vTotTrib, bool imprimeTributosNormal, int quartoDivisor,
                                   int quintoDivisor, int passoComTributos, int passoSemTributos);
// The ISSQN band is shown.
bool ISSQNVisivel(const TNFe& nfe, bool exibeDadosISSQN);

// The transport box.
struct TVolumeDANFe {
  std::string Quantidade, Especie, Marca, Numeracao, PesoBruto, PesoLiquido;
};
struct TTransporteDANFe {
  std::string ModalidadeFrete, CodigoANTT, Placa, UFVeiculo, CNPJCPF;
  std::string Nome, Endereco, Municipio, UF, IE;
  std::vector<TVolumeDANFe> Volumes;  // at least one row (empty cells)
};
TTransporteDANFe MontarTransporteDANFe(const TNFe& nfe);

// Column geometry of the item table (x and width of each field, dividers).
struct TColunaItem {
  int X = 0;
  int Largura = 0;
};
struct TColunasValores {
  bool DescontoVisivel = true;
  TColunaItem Quantidade, ValorUnitario, Total;
  int DivisorUnitario = 0, DivisorTotal = 0;
  std::string LegendaQuantidade;
  bool LegendaUnitarioSuperior = true;  // "VALOR" over "UNITÁRIO"
  std::string LegendaUnitario;
  bool LegendaTotalSuperior = true;
  std::string LegendaTotal;
};
// The value columns of the portrait form (H2) for a discount column shown or
// hidden; `quantidadeX` is the quantity field's left and `descontoDireita`
// the discount field's right edge.
TColunasValores MontarColunasValores(bool descontoVisivel, int quantidadeX, int descontoDireita,
                                     const TColunasValores& comDesconto);
// The code column's caption texts by width.
std::string LegendaCodigo(int largura);
std::string LegendaDescricao(int largura);

// Split of the additional text between the memo on page 1 and the
// continuation box: `cabe` says whether a text fits the memo. The cut falls
// on the last blank, CR or LF; that character prints in neither part.
struct TDivisaoInformacoes {
  std::string Primeira;
  std::string Continuacao;
};
TDivisaoInformacoes DividirInformacoesComplementares(
    const std::string& texto, const std::function<bool(const std::string&)>& cabe);
// The longest start of the text that fits, cut between whole UTF-8
// characters (at least one), and the rest: for a word that fits nowhere.
TDivisaoInformacoes DividirNoCaractere(const std::string& texto,
                                       const std::function<bool(const std::string&)>& cabe);
// The text in consecutive parts that each fit: cut at blanks and line
// breaks where possible, between characters where a word alone does not fit.
std::vector<std::string> DividirEmPartes(const std::string& texto,
                                         const std::function<bool(const std::string&)>& cabe);

// Line breaks of the CR LF texts the builders make, as single line feeds.
std::string QuebrasParaLF(std::string_view texto);

// ---- PDF document information ------------------------------------------------

// nNF in nine digits grouped in threes: 000.001.234.
std::string NumeroNFAgrupado(int nNF);
// Title "<prefixo> - Nota fiscal nº <number>" and the keywords with the
// note's number, date, recipient and (when asked) total.
struct TInformacoesPDF {
  std::string Titulo;
  std::string PalavrasChave;
};
TInformacoesPDF InformacoesPDFNota(std::string_view prefixo, const TNFe& nfe, bool comValor);

// ---- Simplified form ------------------------------------------------------

struct TSimplificadoDANFe {
  std::string Titulo;            // "NF-e: 000.001.234"
  std::string LegendaProtocolo;  // "Protocolo de Autorização:" by default
  std::string ValorProtocolo;
  std::string TipoEmissao;       // "EMISSÃO NORMAL" / "CONTINGENCIA FS-DA"
  std::string LinhaNumero;       // "Número: 000.001.234 - Série: 001"
  std::string LinhaEmissao;
  std::vector<std::string> Emitente;      // name, address, documents
  std::vector<std::string> Destinatario;  // name, address, documents
  bool MensagemVisivel = false;
  std::string Mensagem;
  std::string LegendaCST;        // "Csosn/Cst" or "Cst"
  std::string QuantidadeItens;
  std::string ValorTotal;
  std::string Tributos;          // approximate-taxes line
};
// `nomeEmitente` is the printed issuer name (ManterNomeImpresso).
TSimplificadoDANFe MontarSimplificadoDANFe(const TNFe& nfe, bool cancelada,
                                           std::string_view protocoloComponente,
                                           std::string_view nomeEmitente);
// Address line of the simplified form: parts joined by ", ", city "/ " state.
std::string EnderecoSimplificado(const TEnderecoNFe& e);
// The item's description with its additional information after an empty
// line, and its CST cell (origin digit + CSOSN or CST).
std::string DescricaoItemSimplificado(const TDetCollectionItem& item);
std::string CSTItem(const TDetCollectionItem& item, TfscCRT crt);

// ---- Event report ------------------------------------------------------------

// The boxes of a party (issuer or recipient) in the event report.
struct TParteEvento {
  std::string Nome, CNPJCPF, Endereco, Bairro, CEP, Municipio, Fone, UF, IE;
};
struct TEventoDANFe {
  std::string Titulo = "NOME DO EVENTO";
  std::string Modelo, Serie, Numero, MesAno, Chave, ChaveFormatada;
  std::string Orgao, Ambiente, DataHoraEvento, Evento, DescricaoEvento, Sequencia, Versao;
  std::string Status, Protocolo, DataHoraRegistro;
  std::string Autor;     // the author's CNPJ or CPF, formatted
  bool ComNota = false;  // issuer and recipient bands
  TParteEvento Emitente, Destinatario;
  bool JustificativaVisivel = true;
  std::string Justificativa;
  bool CondicoesVisivel = true;
  std::string LegendaCondicoes = "CONDIÇÕES DE USO";
  std::string Condicoes;
  bool LegendaCorrecaoVisivel = true;  // "CORREÇÃO" caption
  bool CorrecaoVisivel = true;
  std::string Correcao;
};
// A note of another key than the event's is not the event's: its parties
// are left out.
TEventoDANFe MontarEventoDANFe(const TInfEventoCollectionItem& evento, const TNFe* nfe);
// "DATA / HORA DA IMPRESSÃO: <agora> - <user>" (empty without a user);
// `agora` 0: the computer's clock.
std::string LinhaUsuarioImpressao(std::string_view usuario, TDateTime agora = 0);

// ---- Voiding report ------------------------------------------------------------

struct TInutilizacaoDANFe {
  std::string Orgao, Ambiente, Ano, Modelo, Serie, Numeracao, Status, Protocolo, Justificativa;
  std::string CNPJ;  // the issuer's, who asked for the voiding
  std::string DataHoraImpressao;
  std::string Sistema;
};
// `sistemaPadrao` is printed when neither the system nor the user is set;
// `agora` is the printing time (0: the computer's clock).
TInutilizacaoDANFe MontarInutilizacaoDANFe(const TRetInutNFe& ret, std::string_view sistema,
                                           std::string_view usuario,
                                           std::string_view sistemaPadrao, TDateTime agora = 0);
// "PRODUÇÃO" or "HOMOLOGAÇÃO - SEM VALOR FISCAL".
std::string TextoAmbiente(TfscTipoAmbiente tpAmb);

}  // namespace vizu
