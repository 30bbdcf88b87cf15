// Printing a laid-out document is shared with the other modules' reports.
export {
  kPrintRootId,
  kPrintStyleId,
  printHtml,
  printPaper,
  printStyleSheet,
} from '@/core/print-html';
