import { ImageOff, Upload } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useDishImageSrc } from '@/data/menu/dish-image';
import { menuService } from '@/data/menu/menu-service';
import { Button, Label } from '@/ui';

/** A dish's picture: shows the stored one and uploads a new one. */
export function ItemImageField({ itemId }: { itemId: number }) {
  const [url, setUrl] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const src = useDishImageSrc(url);

  useEffect(() => {
    let live = true;
    void menuService.getMenuItemById(itemId).then((item) => {
      if (live) setUrl(item?.image_url ?? '');
    });
    return () => {
      live = false;
    };
  }, [itemId]);

  const upload = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    setError('');
    try {
      setUrl((await menuService.uploadItemImage(itemId, file)).image_url);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
      if (input.current) input.current.value = '';
    }
  };

  return (
    <div className="grid gap-2">
      <Label htmlFor={`item-image-${itemId}`}>Dish Picture</Label>
      <div className="flex h-40 w-64 items-center justify-center overflow-hidden rounded-md border border-border bg-muted">
        {src ? (
          <img src={src} alt="Dish picture" className="h-full w-full object-cover" />
        ) : (
          <ImageOff className="size-8 text-muted-foreground" aria-label="No picture" />
        )}
      </div>
      <input
        ref={input}
        id={`item-image-${itemId}`}
        type="file"
        accept="image/png,image/jpeg,image/webp"
        className="hidden"
        onChange={(e) => void upload(e.target.files?.[0])}
      />
      <div>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => input.current?.click()}>
          <Upload /> {busy ? 'Uploading...' : 'Upload Picture'}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">PNG, JPEG or WebP, at most 5 MB.</p>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
