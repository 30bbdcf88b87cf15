import { Lock, LogOut } from 'lucide-react';
import { useState } from 'react';
import type { FormEvent } from 'react';
import { Button } from '../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../ui/dialog';
import { Input, Label } from '../ui/input';
import { Spinner } from '../ui/spinner';
import { useAuth } from './session';

/**
 * Shown over the current screen once the server answers 401: the user signs in again with
 * the same account and carries on where they were (the cart, held orders and unsent writes
 * stay), or logs out. It cannot be dismissed any other way.
 */
export function SessionExpiredDialog() {
  const { session, sessionExpired, relogin, logout } = useAuth();
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  if (!session || !sessionExpired) return null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError('');
    const result = await relogin(password);
    setBusy(false);
    if (result.success) setPassword('');
    else setError(result.message || 'Invalid credentials or server unreachable');
  };

  return (
    <Dialog open>
      <DialogContent
        hideClose
        onEscapeKeyDown={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
      >
        <DialogTitle>Session expired — log in again</DialogTitle>
        <DialogDescription>
          Your work on this screen is kept. Sign in as {session.user.email} to carry on.
        </DialogDescription>
        <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-3">
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="relogin-password">Password</Label>
            <Input
              id="relogin-password"
              type="password"
              required
              icon={<Lock />}
              value={password}
              autoComplete="current-password"
              onChange={(e) => setPassword(e.target.value)}
            />
          </div>
          <div className="flex justify-between gap-2">
            <Button type="button" variant="ghost" onClick={() => void logout()}>
              <LogOut />
              Log out
            </Button>
            <Button type="submit" disabled={busy}>
              {busy ? <Spinner /> : null}
              Log in again
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
