import { ShieldCheck } from 'lucide-react';
import { useCallback, useState } from 'react';
import { Button } from '../ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '../ui/dialog';
import { apiClient, type ApiResult } from './api-client';
import { MIN_PIN_DIGITS, PinPad, usePinKeys } from './lock-screen';
import type { Action } from './permissions';

export interface Approval {
  /** Sent as `approval_token` in the body of the request that needed it. */
  token: string;
  approvedBy: string;
  expiresAt: string;
}

type ApproveApi = { post(path: string, body?: unknown): Promise<ApiResult> };

/** The approval of a successful answer of POST /v2/auth/approve, or null when it holds none. */
export function approvalOf(data: unknown): Approval | null {
  if (data === null || typeof data !== 'object') return null;
  const d = data as Record<string, unknown>;
  if (typeof d.approval_token !== 'string' || d.approval_token === '') return null;
  const by = d.approved_by as Record<string, unknown> | undefined;
  return {
    token: d.approval_token,
    approvedBy: typeof by?.name === 'string' ? by.name : '',
    expiresAt: typeof d.expires_at === 'string' ? d.expires_at : '',
  };
}

/**
 * Asks a manager (or owner) at the counter for their PIN to allow one `action` the acting
 * member may not do alone. The server checks the PIN; its refusal is shown as given.
 */
export function ManagerApprovalDialog({
  open,
  onOpenChange,
  action,
  reason,
  onApproved,
  api = apiClient,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  action: Action;
  /** Why approval is needed, e.g. "A discount above 10% needs a manager's PIN". */
  reason: string;
  onApproved(approval: Approval): void;
  api?: ApproveApi;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm">
        {open && (
          <ApprovalBody
            action={action}
            reason={reason}
            api={api}
            onCancel={() => onOpenChange(false)}
            onApproved={onApproved}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}

function ApprovalBody({
  action,
  reason,
  api,
  onCancel,
  onApproved,
}: {
  action: Action;
  reason: string;
  api: ApproveApi;
  onCancel(): void;
  onApproved(approval: Approval): void;
}) {
  const [pin, setPin] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = useCallback(async () => {
    if (busy || pin.length < MIN_PIN_DIGITS) return;
    setBusy(true);
    setError('');
    const result = await api.post('/v2/auth/approve', { pin, action });
    setBusy(false);
    setPin('');
    const approval = result.success ? approvalOf(result.data) : null;
    if (approval) onApproved(approval);
    else setError(result.message || 'Wrong PIN');
  }, [api, action, busy, pin, onApproved]);

  const typed = useCallback((next: string) => {
    setError('');
    setPin(next);
  }, []);
  usePinKeys(pin, typed, () => void submit());

  return (
    <>
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <ShieldCheck className="size-5 text-primary" aria-hidden /> Manager Approval
        </DialogTitle>
        <DialogDescription>{reason}</DialogDescription>
      </DialogHeader>
      <PinPad pin={pin} onChange={typed} disabled={busy} />
      {error && (
        <p role="alert" className="text-center text-sm font-semibold text-destructive">
          {error}
        </p>
      )}
      <DialogFooter>
        <Button variant="outline" onClick={onCancel}>
          Cancel
        </Button>
        <Button disabled={busy || pin.length < MIN_PIN_DIGITS} onClick={() => void submit()}>
          Approve
        </Button>
      </DialogFooter>
    </>
  );
}
