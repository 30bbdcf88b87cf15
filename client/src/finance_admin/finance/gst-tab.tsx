import { Download, FileJson, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { FinanceService, Gstr1Report } from '@/data/finance/finance-service';
import { gstr1File } from '@/data/finance/finance-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
  EmptyState,
  Input,
  KeyFigure,
} from '@/ui';
import { inr } from './finance-format';
import { saveFile } from './save-file';

/** " India GST & GSTR-1 Period Summary": the server's monthly summary and its two files. */
export function GstTab({ service }: { service: FinanceService }) {
  const [period, setPeriod] = useState('2026-08');
  const [report, setReport] = useState<Gstr1Report | null>(null);
  const [offline, setOffline] = useState(false);
  const [loading, setLoading] = useState(true);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState('');
  const run = useRef(0);

  const load = useCallback(async () => {
    const mine = ++run.current;
    setLoading(true);
    const read = await service.getGstr1Report(period);
    if (mine !== run.current) return;
    setReport(read.value);
    setOffline(read.source === 'offline');
    setLoading(false);
    setLoaded(true);
  }, [service, period]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads when the period changes
    void load();
  }, [load]);

  async function exportReturn() {
    setError('');
    const file = await service.getGstr1ReturnFile(period);
    if (!file.ok) {
      setError(file.error);
      return;
    }
    saveFile(`GSTR1_Return_${period}.json`, file.value);
  }

  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-3">
        <div>
          <CardTitle> India GST &amp; GSTR-1 Period Summary</CardTitle>
          <CardDescription>
            Monthly tax filing summary, HSN code breakdowns, and GST portal exports
          </CardDescription>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Input
            type="month"
            aria-label="GST period"
            className="w-40"
            value={period}
            onChange={(e) => e.target.value && setPeriod(e.target.value)}
          />
          <Button variant="outline" disabled={loading} onClick={() => void load()}>
            <RefreshCw /> Generate
          </Button>
          <Button
            variant="outline"
            disabled={!report}
            onClick={() =>
              report &&
              saveFile(`GSTR1_Report_${period}.json`, gstr1File(report), 'application/json')
            }
          >
            <FileJson /> Export GST JSON
          </Button>
          <Button variant="outline" disabled={!report} onClick={() => void exportReturn()}>
            <Download /> Export GSTR-1 Return File
          </Button>
        </div>
      </CardHeader>
      <CardContent className="grid gap-4">
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
        {offline && <Badge variant="warning">Offline: the last report the server gave</Badge>}
        {loaded && !report && (
          <EmptyState
            title="No GSTR-1 report for this period"
            description="The server could not give the report. Try Generate again when it is reachable."
          />
        )}
        {report && <ReportView report={report} />}
      </CardContent>
    </Card>
  );
}

function ReportView({ report }: { report: Gstr1Report }) {
  return (
    <>
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        <KeyFigure label="Total Taxable Value" value={inr(report.total_taxable_value)} />
        <KeyFigure label="CGST Collected (2.5%)" value={inr(report.total_cgst)} />
        <KeyFigure label="SGST Collected (2.5%)" value={inr(report.total_sgst)} />
        <KeyFigure label="B2C Small Supplies" value={inr(report.total_b2c_sales)} />
      </div>
      <div>
        <h3 className="mb-2 font-semibold">HSN / SAC Code Summary</h3>
        <DataList
          columns="1fr 2fr 1fr 1fr 1fr 1fr 1fr"
          header={[
            'HSN/SAC',
            'Description',
            'Total Qty',
            'Total Value',
            'Taxable Value',
            'CGST',
            'SGST',
          ]}
        >
          {report.hsn_summary.map((row) => (
            <DataRow key={row.hsn_sac_code}>
              <DataCell>{row.hsn_sac_code}</DataCell>
              <DataCell>{row.description}</DataCell>
              <DataCell>{row.total_quantity}</DataCell>
              <DataCell>{inr(row.total_value)}</DataCell>
              <DataCell>{inr(row.taxable_value)}</DataCell>
              <DataCell>{inr(row.central_tax)}</DataCell>
              <DataCell>{inr(row.state_tax)}</DataCell>
            </DataRow>
          ))}
        </DataList>
        {report.hsn_summary.length === 0 && (
          <p className="p-3 text-sm text-muted-foreground">No taxed supplies in this period.</p>
        )}
      </div>
    </>
  );
}
