import { Plus } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import type { BankAccount, FinanceService, Ledger } from '@/data/finance/finance-service';
import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  DataCell,
  DataList,
  DataRow,
  FormDialog,
  LabeledInput,
  LabeledSelect,
} from '@/ui';

const LEDGER_TYPES = ['asset', 'liability', 'equity', 'income', 'expense'];

/** The business's ledgers and bank accounts: lists and a dialog to add each. */
export function BooksView({ service }: { service: FinanceService }) {
  const [ledgers, setLedgers] = useState<Ledger[]>([]);
  const [banks, setBanks] = useState<BankAccount[]>([]);
  const [dialog, setDialog] = useState<'ledger' | 'bank' | null>(null);

  const load = useCallback(
    async (force = false) => {
      const [l, b] = await Promise.all([service.getLedgers(force), service.getBankAccounts(force)]);
      setLedgers(l);
      setBanks(b);
    },
    [service],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loads once when shown
    void load();
  }, [load]);

  return (
    <div className="grid gap-4 lg:grid-cols-2">
      <Card>
        <CardHeader className="flex flex-row items-start justify-between gap-3">
          <div>
            <CardTitle>Ledgers</CardTitle>
            <CardDescription>Chart of accounts for the business</CardDescription>
          </div>
          <Button variant="outline" onClick={() => setDialog('ledger')}>
            <Plus /> Add Ledger
          </Button>
        </CardHeader>
        <CardContent>
          <DataList columns="1fr 2fr 1fr" header={['Code', 'Ledger Name', 'Type']}>
            {ledgers.map((l) => (
              <DataRow key={l.id}>
                <DataCell>{l.code}</DataCell>
                <DataCell>{l.name}</DataCell>
                <DataCell className="capitalize">{l.type}</DataCell>
              </DataRow>
            ))}
          </DataList>
          {ledgers.length === 0 && (
            <p className="p-3 text-sm text-muted-foreground">No ledgers yet.</p>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader className="flex flex-row items-start justify-between gap-3">
          <div>
            <CardTitle>Bank Accounts</CardTitle>
            <CardDescription>Accounts that settlements and payouts go to</CardDescription>
          </div>
          <Button variant="outline" onClick={() => setDialog('bank')}>
            <Plus /> Add Bank Account
          </Button>
        </CardHeader>
        <CardContent>
          <DataList columns="2fr 2fr 1fr" header={['Bank', 'Account Number', 'IFSC']}>
            {banks.map((b) => (
              <DataRow key={b.id}>
                <DataCell>{b.bank_name}</DataCell>
                <DataCell>{b.account_number}</DataCell>
                <DataCell>{b.ifsc_code}</DataCell>
              </DataRow>
            ))}
          </DataList>
          {banks.length === 0 && (
            <p className="p-3 text-sm text-muted-foreground">No bank accounts yet.</p>
          )}
        </CardContent>
      </Card>
      <LedgerDialog
        open={dialog === 'ledger'}
        onOpenChange={(open) => setDialog(open ? 'ledger' : null)}
        service={service}
        onSaved={() => void load(true)}
      />
      <BankDialog
        open={dialog === 'bank'}
        onOpenChange={(open) => setDialog(open ? 'bank' : null)}
        service={service}
        onSaved={() => void load(true)}
      />
    </div>
  );
}

interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  service: FinanceService;
  onSaved: () => void;
}

/** Runs a create and closes the dialog, or keeps it open with the server's refusal. */
function useCreate(onOpenChange: (open: boolean) => void, onSaved: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  async function run(create: () => Promise<{ ok: boolean; error?: string }>) {
    setBusy(true);
    setError('');
    const result = await create();
    setBusy(false);
    if (!result.ok) {
      setError(result.error ?? '');
      return;
    }
    onOpenChange(false);
    onSaved();
  }
  return { busy, error, run, clear: () => setError('') };
}

function LedgerDialog({ open, onOpenChange, service, onSaved }: DialogProps) {
  const [code, setCode] = useState('');
  const [name, setName] = useState('');
  const [type, setType] = useState('expense');
  const create = useCreate(onOpenChange, onSaved);
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Ledger"
      description="A ledger of the business's chart of accounts"
      submitLabel="Save Ledger"
      onSubmit={() => void create.run(() => service.createLedger({ code, name, type }))}
      busy={create.busy}
      error={create.error}
    >
      <LabeledInput
        id="ledger-code"
        label="Code"
        placeholder="5100"
        value={code}
        onChange={(e) => setCode(e.target.value)}
      />
      <LabeledInput
        id="ledger-name"
        label="Ledger Name"
        placeholder="Kitchen Consumables"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <LabeledSelect
        id="ledger-type"
        label="Type"
        value={type}
        onChange={(e) => setType(e.target.value)}
      >
        {LEDGER_TYPES.map((t) => (
          <option key={t} value={t}>
            {t}
          </option>
        ))}
      </LabeledSelect>
    </FormDialog>
  );
}

function BankDialog({ open, onOpenChange, service, onSaved }: DialogProps) {
  const [bank, setBank] = useState('');
  const [account, setAccount] = useState('');
  const [ifsc, setIfsc] = useState('');
  const create = useCreate(onOpenChange, onSaved);
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Bank Account"
      description="An account of the business at an Indian bank branch"
      submitLabel="Save Bank Account"
      onSubmit={() =>
        void create.run(() =>
          service.createBankAccount({
            bank_name: bank,
            account_number: account,
            ifsc_code: ifsc,
          }),
        )
      }
      busy={create.busy}
      error={create.error}
    >
      <LabeledInput
        id="bank-name"
        label="Bank Name"
        placeholder="HDFC Bank"
        value={bank}
        onChange={(e) => setBank(e.target.value)}
      />
      <LabeledInput
        id="bank-account"
        label="Account Number"
        placeholder="50100123456789"
        value={account}
        onChange={(e) => setAccount(e.target.value)}
      />
      <LabeledInput
        id="bank-ifsc"
        label="IFSC"
        placeholder="HDFC0001234"
        value={ifsc}
        onChange={(e) => setIfsc(e.target.value)}
      />
    </FormDialog>
  );
}
