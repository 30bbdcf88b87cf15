import { Delete, Lock, LogOut, UserRound } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { Button } from '../ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../ui/card';
import { Spinner } from '../ui/spinner';
import { apiClient, type ApiResult } from './api-client';

export interface PinStaff {
  id: number;
  name: string;
  role_label: string;
}

type PinApi = {
  get(path: string): Promise<ApiResult>;
  post(path: string, body?: unknown): Promise<ApiResult>;
};

export const MAX_PIN_DIGITS = 6;
export const MIN_PIN_DIGITS = 4;

function staffList(data: unknown): PinStaff[] {
  if (!Array.isArray(data)) return [];
  return data
    .filter((s): s is Record<string, unknown> => s !== null && typeof s === 'object')
    .map((s) => ({
      id: Number(s.id) || 0,
      name: String(s.name ?? ''),
      role_label: String(s.role_label ?? ''),
    }))
    .filter((s) => s.id > 0 && s.name !== '');
}

/** The digits typed so far as dots, and the keys 1–9, clear, 0 and delete. */
export function PinPad({
  pin,
  onChange,
  disabled,
}: {
  pin: string;
  onChange(pin: string): void;
  disabled?: boolean;
}) {
  const press = (digit: string) => {
    if (pin.length < MAX_PIN_DIGITS) onChange(pin + digit);
  };
  return (
    <div className="flex flex-col items-center gap-3">
      <div
        className="flex h-8 items-center gap-2 font-mono text-2xl tracking-widest"
        aria-label={`${pin.length} digits entered`}
        data-testid="pin-dots"
      >
        {pin.length === 0 ? (
          <span className="text-sm text-muted-foreground">Enter PIN</span>
        ) : (
          '•'.repeat(pin.length)
        )}
      </div>
      <div className="grid grid-cols-3 gap-2">
        {['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((d) => (
          <Button
            key={d}
            variant="outline"
            size="lg"
            className="w-16"
            disabled={disabled}
            onClick={() => press(d)}
          >
            {d}
          </Button>
        ))}
        <Button
          variant="ghost"
          size="lg"
          className="w-16"
          disabled={disabled}
          onClick={() => onChange('')}
        >
          Clear
        </Button>
        <Button
          variant="outline"
          size="lg"
          className="w-16"
          disabled={disabled}
          onClick={() => press('0')}
        >
          0
        </Button>
        <Button
          variant="ghost"
          size="lg"
          className="w-16"
          aria-label="Delete digit"
          disabled={disabled}
          onClick={() => onChange(pin.slice(0, -1))}
        >
          <Delete />
        </Button>
      </div>
    </div>
  );
}

/** Typed digits go to the pad as well, so a keyboard works like the keys on screen. */
export function usePinKeys(pin: string, onChange: (pin: string) => void, onEnter: () => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement) return;
      if (/^\d$/.test(e.key) && pin.length < MAX_PIN_DIGITS) onChange(pin + e.key);
      else if (e.key === 'Backspace') onChange(pin.slice(0, -1));
      else if (e.key === 'Enter') onEnter();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [pin, onChange, onEnter]);
}

/**
 * The locked terminal: the outlet's staff with a PIN, then the PIN pad. A sign-in hands the
 * server's answer (`staff`, `permissions`) to `onUnlocked`; a refusal shows the server's text
 * ("Wrong PIN", or how long the member is locked out).
 */
export function LockScreen({
  api = apiClient,
  hint,
  onUnlocked,
  onLogout,
}: {
  api?: PinApi;
  /** A line under the title, e.g. the demo's PINs. */
  hint?: string;
  onUnlocked(answer: unknown): void;
  onLogout(): void;
}) {
  const [staff, setStaff] = useState<PinStaff[] | null>(null);
  const [listError, setListError] = useState('');
  const [chosen, setChosen] = useState<PinStaff | null>(null);
  const [pin, setPin] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void api.get('/v2/auth/pin/staff').then((result) => {
      if (!live) return;
      if (result.success) setStaff(staffList(result.data));
      else {
        setStaff([]);
        setListError(result.message ?? 'Could not load the staff list');
      }
    });
    return () => {
      live = false;
    };
  }, [api]);

  const submit = useCallback(async () => {
    if (!chosen || busy || pin.length < MIN_PIN_DIGITS) return;
    setBusy(true);
    setError('');
    const result = await api.post('/v2/auth/pin', { staff_id: chosen.id, pin });
    setBusy(false);
    setPin('');
    if (result.success) onUnlocked(result.data);
    else setError(result.message ?? 'Wrong PIN');
  }, [api, busy, chosen, pin, onUnlocked]);

  const typed = useCallback((next: string) => {
    setError('');
    setPin(next);
  }, []);
  usePinKeys(chosen ? pin : '', chosen ? typed : () => {}, () => void submit());

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Terminal Locked"
      className="fixed inset-0 z-50 flex items-center justify-center bg-background/95 p-4"
    >
      <Card className="w-full max-w-md">
        <CardHeader className="items-center text-center">
          <Lock className="size-8 text-primary" aria-hidden />
          <CardTitle>Terminal Locked</CardTitle>
          <CardDescription>
            {chosen
              ? `Enter the PIN of ${chosen.name}`
              : 'Choose your name to sign in with your PIN'}
          </CardDescription>
          {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {staff === null ? (
            <div className="flex justify-center">
              <Spinner />
            </div>
          ) : chosen ? (
            <>
              <PinPad pin={pin} onChange={typed} disabled={busy} />
              {error && (
                <p role="alert" className="text-center text-sm font-semibold text-destructive">
                  {error}
                </p>
              )}
              <div className="grid grid-cols-2 gap-2">
                <Button
                  variant="outline"
                  onClick={() => {
                    setChosen(null);
                    setPin('');
                    setError('');
                  }}
                >
                  Back
                </Button>
                <Button
                  disabled={busy || pin.length < MIN_PIN_DIGITS}
                  onClick={() => void submit()}
                >
                  Unlock
                </Button>
              </div>
            </>
          ) : (
            <>
              {listError && (
                <p role="alert" className="text-sm text-destructive">
                  {listError}
                </p>
              )}
              {staff.length === 0 && !listError && (
                <p className="text-center text-sm text-muted-foreground">
                  No staff member of this outlet has a PIN yet.
                </p>
              )}
              <div className="grid max-h-72 grid-cols-2 gap-2 overflow-y-auto">
                {staff.map((member) => (
                  <Button
                    key={member.id}
                    variant="option"
                    size="tile"
                    className="h-auto"
                    onClick={() => setChosen(member)}
                  >
                    <UserRound aria-hidden />
                    <span className="font-semibold">{member.name}</span>
                    <span className="text-xs text-muted-foreground">{member.role_label}</span>
                  </Button>
                ))}
              </div>
            </>
          )}
          <Button variant="ghost" size="sm" onClick={onLogout}>
            <LogOut /> Log out of this terminal
          </Button>
        </CardContent>
      </Card>
    </div>
  );
}
